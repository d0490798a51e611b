// The main window's behaviour over fakes: the ready poll, the not-found page and its retry,
// endpoint messages, the intro element, the sound's quiet period and pacing, and quit codes.

#include "discovery/client/MainWindowLogic.h"
#include "ClientFakes.h"
#include "MainWindowFakes.h"
#include "discovery/client/ContentStore.h"
#include "discovery/client/MessageBoxes.h"

#include <gtest/gtest.h>

namespace orvdsc::test {
namespace {

// The shipping settings unless a test changes them.
ShellSettings Shipping() {
    // Timer periods in the log come from these: notFoundSeconds 130 becomes the 130000 ms
    // not-found wait (timer 2), quietPeriod 20000 the quiet timer started at OnCreated (timer 3),
    // and soundInterval 10000 is added to Clock::Now() readings to pace the sound.
    ShellSettings s;
    s.introElementId = "intro_txt";
    s.notFoundUrl = "orvdsc:res,notfound";
    s.notFoundSeconds = 130;
    s.soundInterval = 10000;
    s.quietPeriod = 20000;
    return s;
}

class MainWindowLogicTest : public ::testing::Test {
  protected:
    // Runs before each test, so a test can still edit content before calling Make; the 308-byte
    // WAVE resource is what the fake logs as "sound 308".
    void SetUp() override {
        content.SetString(3, "Failed to Start");
        content.SetString(6, "The embedded browser could not be managed:%n%1");
        content.SetString(7, "The discovery client could not be started.");
        content.SetResource("WAVE", "1", std::string(308, 'w'));
        content.SetResource("TEXT", "ABOUT", "About this program");
    }
    // Builds a fresh store, box presenter and window from the content as it is now; tests call it
    // again after erasing a resource or changing settings. The one FakeServices object fills every
    // slot except the page, the timers, the boxes and the store.
    void Make(ShellSettings settings) {
        store = std::make_unique<ContentStore>(content.Build());
        boxes = std::make_unique<MessageBoxes>(*store, services);
        window = std::make_unique<MainWindowLogic>(
            std::move(settings),
            MainWindowServices{page, timers, services, services, *boxes, services, services,
                               services, services, *store});
    }
    // Runs the start page to discovery: served, one tick while loading, one when ready.
    void Discover() {
        window->OnRootPageServed();
        // The first tick sees the page still loading and only queries; the second sees it ready,
        // stops the poll, and starts discovery and the not-found wait.
        page.loading = true;
        static_cast<void>(window->HandleTimer(TIMER_READY_POLL));
        page.loading = false;
        static_cast<void>(window->HandleTimer(TIMER_READY_POLL));
    }
    // Returns the calls so far and leaves the log empty, so each check sees only what happened
    // since the last Take.
    Log Take() { return std::exchange(log, {}); }
    void Added(const std::string& id) {
        WindowMessage m = WindowMessage::EndpointAdded(id, "<b>" + id + "</b>");
        // An ASSERT in a void helper ends only this helper on failure, not the calling test.
        ASSERT_TRUE(window->HandleMessage(m));
    }

    // Declared before the fakes, which bind to it by reference, so it is constructed first.
    Log log;
    FakePage page{log};
    FakeTimers timers{log};
    FakeServices services{log};
    TestContent content;
    std::unique_ptr<ContentStore> store;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<MainWindowLogic> window;
};

TEST_F(MainWindowLogicTest, StartPageToDiscoveryToFirstEndpoint) {
    Make(Shipping());
    window->OnCreated();
    Discover();
    // Timer 3 is the quiet period, timer 1 the 100 ms ready poll and timer 2 the 130 s not-found
    // wait.
    EXPECT_EQ(Take(), (Log{"start timer 3 20000", "start timer 1 100", "query", "query",
                           "stop timer 1", "start discovery", "start timer 2 130000"}));
    Added("ep_A_0");
    // Every added endpoint stops the not-found wait, and the intro is removed after the element is
    // made but before it is inserted.
    EXPECT_EQ(Take(), (Log{"stop timer 2", "create ep_A_0 <b>ep_A_0</b>", "remove intro_txt",
                           "insert ep_A_0 @<none>"}))
        << "no sound during the quiet period";
    Added("ep_B_1");
    EXPECT_EQ(Take(), (Log{"stop timer 2", "create ep_B_1 <b>ep_B_1</b>", "insert ep_B_1 @<none>"}))
        << "the intro is removed once";
    WindowMessage changed = WindowMessage::EndpointChanged("ep_A_0", "<i>new</i>");
    WindowMessage removed = WindowMessage::EndpointRemoved("ep_B_1");
    WindowMessage open = WindowMessage::OpenUrl("http://192.168.1.20/");
    EXPECT_TRUE(window->HandleMessage(changed));
    EXPECT_TRUE(window->HandleMessage(removed));
    EXPECT_TRUE(window->HandleMessage(open));
    EXPECT_EQ(Take(), (Log{"set ep_A_0 <i>new</i>", "remove ep_B_1", "open http://192.168.1.20/"}));
    EXPECT_FALSE(window->NotFoundShown());
}

TEST_F(MainWindowLogicTest, NothingFoundShowsNotFoundPageAndDropsLaterMessages) {
    Make(Shipping());
    Discover();
    // Discards the start-up calls so the next check sees only the not-found tick.
    Take();
    EXPECT_TRUE(window->HandleTimer(TIMER_NOT_FOUND));
    // The diagnosis snapshot is taken while discovery still runs, and the navigation comes last.
    EXPECT_EQ(Take(),
              (Log{"stop timer 2", "diagnosis", "stop discovery", "navigate orvdsc:res,notfound"}));
    EXPECT_TRUE(window->NotFoundShown());
    // Messages still queued from the stopped worker change nothing.
    Added("ep_late_5");
    WindowMessage changed = WindowMessage::EndpointChanged("ep_A_0", "x");
    WindowMessage removed = WindowMessage::EndpointRemoved("ep_A_0");
    static_cast<void>(window->HandleMessage(changed));
    static_cast<void>(window->HandleMessage(removed));
    // A second not-found tick, once the page is shown, logs nothing either.
    static_cast<void>(window->HandleTimer(TIMER_NOT_FOUND));
    EXPECT_EQ(Take(), Log{});

    // Retry: the start page is served again, the poll and the wait start over.
    window->OnRootPageServed();
    EXPECT_FALSE(window->NotFoundShown());
    static_cast<void>(window->HandleTimer(TIMER_READY_POLL));
    // Serving the start page again first stops the diagnosis poll (timer 4), then restarts the
    // ready poll; the wait starts anew on the first ready tick.
    EXPECT_EQ(Take(), (Log{"stop timer 4", "start timer 1 100", "query", "stop timer 1",
                           "start discovery", "start timer 2 130000"}));
    Added("ep_C_6");
    // The start page served again carries a new intro, so the intro is removed again with the
    // first endpoint.
    EXPECT_EQ(Take(), (Log{"stop timer 2", "create ep_C_6 <b>ep_C_6</b>", "remove intro_txt",
                           "insert ep_C_6 @<none>"}));
}

// A report as the engine gives it: one interface that heard only answers of another version.
DiagnosisReport WrongVersionReport() {
    InterfaceDiagnosis lo;
    lo.index = 1;
    lo.name = "lo";
    lo.address = 0x0100007f;
    lo.present = lo.up = lo.queried = true;
    lo.figures.queriesSent = 3;
    // The fates array is indexed by the AnswerFate value: 2 of the 3 queries sent drew answers of
    // the wrong version, which the page later words as rejected answers.
    lo.figures.fates[static_cast<std::size_t>(AnswerFate::WRONG_VERSION)] = 2;
    DiagnosisReport report;
    report.engine.emplace();
    report.engine->interfaces.push_back(lo);
    report.responsePort = 1175;
    return report;
}

// Ends the wait for a first endpoint: the not-found page is asked for, and the tick's log is
// checked to hold the snapshot before the stop.
void NotFound(MainWindowLogic& window, Log& log) {
    // Clearing first makes the comparison cover just this tick, whatever the test had logged
    // before.
    log.clear();
    static_cast<void>(window.HandleTimer(TIMER_NOT_FOUND));
    EXPECT_EQ(log,
              (Log{"stop timer 2", "diagnosis", "stop discovery", "navigate orvdsc:res,notfound"}));
    log.clear();
}

TEST_F(MainWindowLogicTest, DiagnosisIsTakenBeforeTheStopAndPutOnceIntoTheReadyNotFoundPage) {
    services.report = WrongVersionReport();
    Make(Shipping());
    Discover();
    NotFound(*window, log);
    EXPECT_TRUE(window->DiagnosisPending());

    // Right after the navigation the start page may still say it is ready: nothing goes in
    // until the not-found page itself has been served.
    page.loading = false;
    window->OnResourceServed("orvdsc:res,spinner");
    EXPECT_EQ(Take(), Log{});
    // The URL is matched without regard to case: only the serving of the not-found page starts the
    // 100 ms diagnosis poll.
    window->OnResourceServed("ORVDSC:RES,NOTFOUND");
    EXPECT_EQ(Take(), Log{"start timer 4 100"});
    page.loading = true;
    static_cast<void>(window->HandleTimer(TIMER_DIAGNOSIS_POLL));
    // While the page loads, the tick only queries and keeps timer 4 running.
    EXPECT_EQ(Take(), Log{"query"});
    page.loading = false;
    EXPECT_TRUE(window->HandleTimer(TIMER_DIAGNOSIS_POLL));
    const Log shown = Take();
    // Once ready: query, stop the poll, then create, class and insert the diagnosis element.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], "query");
    EXPECT_EQ(shown[1], "stop timer 4");
    // rfind from position 0 can only match at the start, so this checks that the HTML begins with
    // the rule.
    EXPECT_EQ(shown[2].rfind("create orvdsc-diagnosis <hr>", 0), 0u) << shown[2];
    EXPECT_NE(shown[2].find("answers were rejected: device speaks another version"),
              std::string::npos);
    // The diagnosis element gets its own id as its class; these settings set no elementClass.
    EXPECT_EQ(shown[3], "class orvdsc-diagnosis orvdsc-diagnosis");
    EXPECT_EQ(shown[4], "insert orvdsc-diagnosis @END");
    EXPECT_FALSE(window->DiagnosisPending());

    // Once in, never again: not at a second serving of the page, nor at a late tick.
    window->OnResourceServed("orvdsc:res,notfound");
    static_cast<void>(window->HandleTimer(TIMER_DIAGNOSIS_POLL));
    // The second serving starts nothing, and the late tick only stops timer 4.
    EXPECT_EQ(Take(), Log{"stop timer 4"});
}

TEST_F(MainWindowLogicTest, RetryOrNewSearchBeforeTheDiagnosisIsInDropsIt) {
    // String 16 is the URL the NewSearch message navigates to, as the new-search test shows;
    // OnNewSearchCommand itself logs no navigation.
    content.SetString(16, "orvdsc:root");
    struct Case {
        const char* name;
        bool servedFirst; // the not-found page was served before the user went on
        bool newSearch;   // the user's command rather than the page's Retry link
    };
    const Case cases[] = {
        {"retry after the serving", true, false},
        {"retry before the serving", false, false},
        {"new search after the serving", true, true},
        {"new search before the serving", false, true},
    };
    // Each case builds a new window over a fresh report; only NotFound and Take clear the log
    // between cases.
    for (const Case& c : cases) {
        services.report = WrongVersionReport();
        Make(Shipping());
        Discover();
        NotFound(*window, log);
        if (c.servedFirst) {
            window->OnResourceServed("orvdsc:res,notfound");
        }
        if (c.newSearch) {
            window->OnNewSearchCommand();
        } else {
            window->OnRootPageServed();
        }
        EXPECT_FALSE(window->DiagnosisPending()) << c.name;
        // FakeTimers forgets a timer only on StopTimer, so this holds whether the poll was stopped
        // or never started.
        EXPECT_FALSE(timers.Running(TIMER_DIAGNOSIS_POLL)) << c.name;
        // A serving or a tick that still comes finds nothing to put in.
        window->OnResourceServed("orvdsc:res,notfound");
        static_cast<void>(window->HandleTimer(TIMER_DIAGNOSIS_POLL));
        // Only create and insert are ruled out, because the timer entries differ between the four
        // cases.
        for (const std::string& entry : Take()) {
            EXPECT_EQ(entry.find("create"), std::string::npos) << c.name << ": " << entry;
            EXPECT_EQ(entry.find("insert"), std::string::npos) << c.name << ": " << entry;
        }
    }
}

TEST_F(MainWindowLogicTest, DiagnosisIsLeftOutWhenThePageCannotBeAsked) {
    services.report = WrongVersionReport();
    Make(Shipping());
    Discover();
    NotFound(*window, log);
    window->OnResourceServed("orvdsc:res,notfound");
    page.queryResult = HR_FAIL;
    // The failing query ends the poll with no box and nothing put in.
    static_cast<void>(window->HandleTimer(TIMER_DIAGNOSIS_POLL));
    EXPECT_EQ(Take(), (Log{"start timer 4 100", "query", "stop timer 4"}))
        << "no box and no quit: the diagnosis is only an addition";
    EXPECT_FALSE(window->DiagnosisPending());

    // A not-found page that cannot be navigated to never gets one either.
    page.queryResult = HR_OK;
    // The navigation still appears in the log because the fake logs before it returns its failing
    // result, so NotFound's check holds.
    page.navigateResult = HR_FAIL;
    Make(Shipping());
    Discover();
    NotFound(*window, log);
    EXPECT_FALSE(window->DiagnosisPending());
}

TEST_F(MainWindowLogicTest, StartPageServedAgainWhileDiscoveringRestartsPollAndTimer) {
    Make(Shipping());
    Discover();
    Added("ep_A_0");
    Take();
    // The endpoint had already stopped the not-found wait; serving the start page again restarts
    // the ready poll, and the ready tick starts the wait once more.
    window->OnRootPageServed();
    static_cast<void>(window->HandleTimer(TIMER_READY_POLL));
    // Discovery already runs, so starting it reports success at once; only the wait restarts.
    EXPECT_EQ(Take(), (Log{"start timer 1 100", "query", "stop timer 1", "start discovery",
                           "start timer 2 130000"}));
    EXPECT_TRUE(timers.Running(TIMER_NOT_FOUND));
}

TEST_F(MainWindowLogicTest, NewSearchDropsTheOldWorkersMessagesAndStartsOverLikeRetry) {
    content.SetString(16, "orvdsc:root");
    Make(Shipping());
    Discover();
    Added("ep_A_0");
    Take();
    window->OnNewSearchCommand();
    // The command stops both timers and discovery but does not navigate; the navigation waits for
    // the NewSearch message that follows the worker's messages.
    EXPECT_EQ(Take(), (Log{"stop timer 1", "stop timer 2", "stop discovery"}));
    // What the stopped worker had queued ahead of the shell's WMU_NEW_SEARCH is dropped.
    Added("ep_A_1");
    WindowMessage removed = WindowMessage::EndpointRemoved("ep_A_0");
    static_cast<void>(window->HandleMessage(removed));
    EXPECT_EQ(Take(), Log{});
    WindowMessage marker = WindowMessage::NewSearch();
    EXPECT_TRUE(window->HandleMessage(marker));
    // The marker navigates to string 16.
    EXPECT_EQ(Take(), Log{"navigate orvdsc:root"});
    // The start page is served: a fresh discovery announces every device, and the new page's
    // intro goes with the first of them.
    window->OnRootPageServed();
    static_cast<void>(window->HandleTimer(TIMER_READY_POLL));
    Added("ep_A_2");
    EXPECT_EQ(Take(), (Log{"start timer 1 100", "query", "stop timer 1", "start discovery",
                           "start timer 2 130000", "stop timer 2", "create ep_A_2 <b>ep_A_2</b>",
                           "remove intro_txt", "insert ep_A_2 @<none>"}));
}

TEST_F(MainWindowLogicTest, FailuresShowTheirBoxAndQuit) {
    Make(Shipping());
    window->OnRootPageServed();
    page.queryResult = HR_FAIL;
    static_cast<void>(window->HandleTimer(TIMER_READY_POLL));
    // The query failure shows string 6, with %n turned into a newline and %1 into the fake's error
    // text, under caption 3 with box type 16, then quits with -3.
    EXPECT_EQ(Take(), (Log{"start timer 1 100", "query", "stop timer 1",
                           "box owned Failed to Start|The embedded browser could not be "
                           "managed:\nCatastrophe|16",
                           "quit -3"}));

    page.queryResult = HR_OK;
    services.startResult = false;
    // The same window is driven again through serving, loading and ready, but the discovery start
    // fails, so string 7 is shown with box type 0 and the quit code is -4.
    Discover();
    EXPECT_EQ(Take(), (Log{"start timer 1 100", "query", "query", "stop timer 1", "start discovery",
                           "box owned Failed to Start|The discovery client could not be started.|0",
                           "quit -4"}));
    // Destroying the window posts quit 0.
    window->OnDestroy();
    EXPECT_EQ(Take(), Log{"quit 0"});
}

TEST_F(MainWindowLogicTest, WithoutNotFoundUrlNoWaitIsStarted) {
    ShellSettings s = Shipping();
    // Without a not-found URL the ready tick ends with the start of discovery, and timer 2 is
    // never started.
    s.notFoundUrl.reset();
    Make(s);
    Discover();
    EXPECT_FALSE(timers.Running(TIMER_NOT_FOUND));
    EXPECT_EQ(Take().back(), "start discovery");
}

TEST_F(MainWindowLogicTest, ElementThatCannotBeMadeOrClassedIsNeverShown) {
    ShellSettings s = Shipping();
    s.elementClass = "endpoint";
    s.insertAnchor = "END";
    Make(s);
    // Firing the quiet timer arms the sound, so the one endpoint that gets through plays it.
    static_cast<void>(window->HandleTimer(TIMER_SOUND_QUIET));
    Take();
    // A failing class change keeps the element out: no insert, the intro stays and no sound plays.
    // Timer 2 is still stopped, although Discover never started it.
    page.classResult = HR_FAIL;
    Added("ep_A_0");
    EXPECT_EQ(Take(), (Log{"stop timer 2", "create ep_A_0 <b>ep_A_0</b>", "class ep_A_0 endpoint"}))
        << "not inserted, intro kept, no sound";
    page.classResult = HR_OK;
    // A failing creation ends the handling right after the create call.
    page.createResult = HR_OUTOFMEMORY;
    Added("ep_B_1");
    EXPECT_EQ(Take(), (Log{"stop timer 2", "create ep_B_1 <b>ep_B_1</b>"}));
    page.createResult = HR_OK;
    Added("ep_C_2");
    EXPECT_EQ(Take(), (Log{"stop timer 2", "create ep_C_2 <b>ep_C_2</b>", "class ep_C_2 endpoint",
                           "remove intro_txt", "insert ep_C_2 @END", "sound 308"}));
}

TEST_F(MainWindowLogicTest, SoundWaitsForTheQuietPeriodThenPlaysAtMostOncePerInterval) {
    Make(Shipping());
    window->OnCreated();
    // Now() values are in 100-us units, so 200000 later is the 20 s quiet period.
    const uint64_t start = 1'000'000'000;
    services.now = start;
    Added("ep_early");
    EXPECT_EQ(std::count(log.begin(), log.end(), "sound 308"), 0) << "quiet period";

    services.now = start + 200000; // 20 s later the quiet timer fires
    static_cast<void>(window->HandleTimer(TIMER_SOUND_QUIET));
    EXPECT_FALSE(timers.Running(TIMER_SOUND_QUIET));
    EXPECT_TRUE(window->SoundArmed());
    Take();
    // Five endpoints within one second: one sound, at the first.
    for (int i = 0; i < 5; ++i) {
        // Arrivals at 0, 2400, 4800, 7200 and 9600 after arming all fall within the 10000 interval
        // from the first, so only the first plays.
        services.now = start + 200000 + static_cast<uint64_t>(i) * 2400;
        Added("ep_" + std::to_string(i));
    }
    Log fiveLog = Take();
    EXPECT_EQ(std::count(fiveLog.begin(), fiveLog.end(), "sound 308"), 1);
    // The next allowed time is the first sound's time plus soundInterval.
    EXPECT_EQ(window->NextSoundTime(), start + 200000 + 10000);

    services.now = start + 200000 + 9999;
    // At 9999 past the first sound nothing plays; at exactly 10000 it plays again.
    window->PlayDiscoverySound();
    services.now = start + 200000 + 10000;
    window->PlayDiscoverySound();
    EXPECT_EQ(Take(), Log{"sound 308"}) << "one interval of 100-us units later, and not before";
}

TEST_F(MainWindowLogicTest, NoSoundWithoutIntervalOrWave) {
    ShellSettings s = Shipping();
    // An interval of 0 keeps the sound silent even once it is armed.
    s.soundInterval = 0;
    Make(s);
    static_cast<void>(window->HandleTimer(TIMER_SOUND_QUIET));
    Added("ep_A_0");
    EXPECT_EQ(std::count(log.begin(), log.end(), "sound 308"), 0);

    // With the WAVE resource gone nothing is played, yet the next time still moves on: 5 + 10000 =
    // 10005.
    content.resources.erase({"WAVE", "1"});
    Make(Shipping());
    static_cast<void>(window->HandleTimer(TIMER_SOUND_QUIET));
    services.now = 5;
    window->PlayDiscoverySound();
    EXPECT_EQ(window->NextSoundTime(), 10005u) << "a missing sound is paced like a played one";
    EXPECT_EQ(std::count(log.begin(), log.end(), "sound 308"), 0);
}

TEST_F(MainWindowLogicTest, OtherTimersAndMessagesAreNotHandled) {
    Make(Shipping());
    // Ids other than the window's timers, 0 included, are left to the caller.
    EXPECT_FALSE(window->HandleTimer(5));
    EXPECT_FALSE(window->HandleTimer(0));
    // An unknown message above WMU_BASE returns false and leaves its strings for the caller.
    WindowMessage other = WindowMessage::FromParams(WMU_BASE + 4, "a", "b");
    EXPECT_FALSE(window->HandleMessage(other));
    EXPECT_EQ(other.WParam(), "a") << "an unhandled message keeps its strings";
    EXPECT_EQ(other.LParam(), "b");
    EXPECT_EQ(Take(), Log{});
}

TEST_F(MainWindowLogicTest, AboutShowsTheTextWhenPresent) {
    Make(Shipping());
    window->OnAboutCommand();
    EXPECT_EQ(Take(), Log{"about About this program"});
    // Without the ABOUT text the command shows nothing.
    content.resources.erase({"TEXT", "ABOUT"});
    Make(Shipping());
    window->OnAboutCommand();
    EXPECT_EQ(Take(), Log{});
}

} // namespace
} // namespace orvdsc::test
