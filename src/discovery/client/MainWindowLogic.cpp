/*
 * Drives the main window's page states from timer ticks, window messages and protocol callbacks,
 * acting only through the MainWindowServices references. The ready poll holds back the start of
 * discovery until the page has loaded, and the not-found timer then races the first inserted
 * endpoint. notFoundShown is the shared gate: the not-found tick or a new search sets it, only a
 * served root page clears it, and while it is set every endpoint message is ignored. The diagnosis
 * report is taken by the not-found tick and kept in `diagnosis` until the diagnosis poll sees the
 * served not-found page loaded and inserts it.
 */
#include "discovery/client/MainWindowLogic.h"

#include "discovery/client/ContentStore.h"
#include "discovery/client/DiagnosisHtml.h"
#include "discovery/client/MessageBoxes.h"
#include "discovery/client/PageOperations.h"
#include "discovery/client/WindowServices.h"
#include "text/Ascii.h"

#include <memory>
#include <utility>

namespace orvdsc {
namespace {

// The period of both load polls, the ready poll and the diagnosis poll, in milliseconds.
constexpr uint32_t READY_POLL_MS = 100;

} // namespace

// introAtStart reads settings after settings has been moved in; this works only because settings
// is declared before introAtStart, so that member order must stay.
MainWindowLogic::MainWindowLogic(ShellSettings initialSettings, MainWindowServices windowServices)
    : settings(std::move(initialSettings)), introAtStart(settings.introElementId),
      services(windowServices) {}

void MainWindowLogic::OnCreated() {
    services.timers.StartTimer(TIMER_SOUND_QUIET, settings.quietPeriod);
}

// A served root page is a fresh start page, so a report still waiting belongs to an earlier
// not-found page and is dropped along with its poll.
void MainWindowLogic::OnRootPageServed() {
    notFoundShown = false;
    DropDiagnosis();
    services.timers.StartTimer(TIMER_READY_POLL, READY_POLL_MS);
}

void MainWindowLogic::OnResourceServed(std::string_view url) {
    // As the protocol compares URLs: without regard to ASCII case.
    if (diagnosis && settings.notFoundUrl && ascii::EqualNoCase(url, *settings.notFoundUrl)) {
        // The poll starts only while a report waits; it inserts the report once this page has
        // finished loading.
        services.timers.StartTimer(TIMER_DIAGNOSIS_POLL, READY_POLL_MS);
    }
}

bool MainWindowLogic::HandleTimer(uint32_t id) {
    switch (id) {
    case TIMER_READY_POLL:
        OnReadyPollTick();
        return true;
    case TIMER_NOT_FOUND:
        OnNotFoundTick();
        return true;
    case TIMER_SOUND_QUIET:
        OnSoundQuietTick();
        return true;
    case TIMER_DIAGNOSIS_POLL:
        OnDiagnosisPollTick();
        return true;
    default:
        return false;
    }
}

// Discovery is never started without the page's state: a failed query shows the system's error
// text and ends the loop with QUIT_PAGE_STATE_UNKNOWN.
void MainWindowLogic::OnReadyPollTick() {
    // Starts as true so that a value the query never set counts as still loading.
    bool loading = true;
    HResult result = services.page.QueryPageLoading(loading);
    if (Failed(result)) {
        services.timers.StopTimer(TIMER_READY_POLL);
        services.boxes.ShowErrorMessage(true, IDS_START_FAILED, IDS_BROWSER_ERROR, BOX_OK, result);
        services.quit.PostQuit(QUIT_PAGE_STATE_UNKNOWN);
        return;
    }
    // A page still loading waits for the next tick, 100 ms later.
    if (loading) {
        return;
    }
    // Stopped before discovery starts, so that a later tick cannot start it a second time.
    services.timers.StopTimer(TIMER_READY_POLL);
    if (!services.discovery.StartDiscovery()) {
        services.boxes.ShowMessage(true, IDS_START_FAILED, IDS_DISCOVERY_FAILED, BOX_OK);
        services.quit.PostQuit(QUIT_DISCOVERY_FAILED);
        return;
    }
    // When discovery ran already this is the only effect: the wait for a first endpoint
    // starts over, since endpoints already known are not announced again.
    if (settings.notFoundUrl) {
        // The setting is in seconds and the timer takes milliseconds: a value of 10 becomes 10000.
        services.timers.StartTimer(TIMER_NOT_FOUND, settings.notFoundSeconds * 1000u);
    }
}

void MainWindowLogic::OnNotFoundTick() {
    if (notFoundShown) {
        return;
    }
    services.timers.StopTimer(TIMER_NOT_FOUND);
    // The counts must describe the search that found nothing: taken before it stops.
    diagnosis = services.discovery.Diagnosis();
    services.discovery.StopDiscovery();
    // With no not-found URL, or a failed navigation, no page will take the report, so it is
    // dropped at once; notFoundShown is set either way, which stops endpoint messages.
    if (!settings.notFoundUrl || Failed(services.page.NavigateTo(*settings.notFoundUrl))) {
        diagnosis.reset();
    }
    notFoundShown = true;
}

// Without a waiting report the poll has nothing to insert and stops itself.
void MainWindowLogic::OnDiagnosisPollTick() {
    if (!diagnosis) {
        services.timers.StopTimer(TIMER_DIAGNOSIS_POLL);
        return;
    }
    bool loading = true;
    if (Failed(services.page.QueryPageLoading(loading))) {
        // The diagnosis is an addition to the page: without the page's state it is left out.
        DropDiagnosis();
        return;
    }
    if (loading) {
        return;
    }
    services.timers.StopTimer(TIMER_DIAGNOSIS_POLL);
    // The report is inserted once: the poll is already stopped and the report is cleared right
    // after.
    ShowDiagnosis(*diagnosis);
    diagnosis.reset();
}

// Any failure leaves the page as it was served and the report is lost; nothing is retried.
void MainWindowLogic::ShowDiagnosis(const DiagnosisReport& report) {
    std::unique_ptr<EndpointElement> element;
    if (Failed(services.page.CreateEndpointElement(DIAGNOSIS_ELEMENT_ID, DiagnosisHtml(report),
                                                   element)) ||
        !element) {
        return;
    }
    // The class is for a user's style only; the block is shown without it too.
    static_cast<void>(element->SetClassName(DIAGNOSIS_CLASS));
    // Below the page's own content, whose bytes stay as they were served.
    static_cast<void>(services.page.InsertEndpointElement(*element, std::string("END")));
}

// The diagnosis poll runs only while a report waits, so it is stopped only then.
void MainWindowLogic::DropDiagnosis() {
    if (diagnosis) {
        diagnosis.reset();
        services.timers.StopTimer(TIMER_DIAGNOSIS_POLL);
    }
}

// The quiet period ends only once: setting nextSoundTime to now lets the first endpoint after it
// sound at once.
void MainWindowLogic::OnSoundQuietTick() {
    services.timers.StopTimer(TIMER_SOUND_QUIET);
    nextSoundTime = services.clock.Now();
    soundArmed = true;
}

// The message is moved out so that its strings are consumed; an unhandled one is moved back so
// that the caller can still give it default handling.
bool MainWindowLogic::HandleMessage(WindowMessage& message) {
    WindowMessage taken = std::move(message);
    switch (taken.Number()) {
    case WMU_OPEN_URL:
        OnOpenUrl(taken.Url());
        return true;
    case WMU_EP_REMOVED:
        OnEndpointRemoved(taken.ElementId());
        return true;
    case WMU_EP_CHANGED:
        OnEndpointChanged(taken.ElementId(), taken.Html());
        return true;
    case WMU_EP_ADDED:
        OnEndpointAdded(taken.ElementId(), taken.Html());
        return true;
    case WMU_NEW_SEARCH:
        OnNewSearchQueued();
        return true;
    default:
        message = std::move(taken);
        return false;
    }
}

void MainWindowLogic::OnOpenUrl(const std::string& url) {
    services.urls.OpenUrl(url);
}

void MainWindowLogic::OnEndpointRemoved(const std::string& id) {
    if (!notFoundShown) {
        static_cast<void>(services.page.RemoveElementById(id));
    }
}

void MainWindowLogic::OnEndpointChanged(const std::string& id, const std::string& html) {
    if (!notFoundShown) {
        static_cast<void>(services.page.SetElementHtml(id, html));
    }
}

// The first endpoint to arrive ends the not-found wait, even when its element cannot be built
// below.
void MainWindowLogic::OnEndpointAdded(const std::string& id, const std::string& html) {
    if (notFoundShown) {
        return;
    }
    services.timers.StopTimer(TIMER_NOT_FOUND);
    std::unique_ptr<EndpointElement> element;
    if (Failed(services.page.CreateEndpointElement(id, html, element)) || !element) {
        return;
    }
    // When the class cannot be set, the endpoint is dropped before the intro is removed or any
    // sound plays.
    if (settings.elementClass && Failed(element->SetClassName(*settings.elementClass))) {
        return;
    }
    // The intro goes with the first endpoint that is really shown, once per process.
    if (settings.introElementId) {
        static_cast<void>(services.page.RemoveElementById(*settings.introElementId));
        settings.introElementId.reset();
    }
    static_cast<void>(services.page.InsertEndpointElement(*element, settings.insertAnchor));
    element.reset();
    PlayDiscoverySound();
}

// With soundInterval 2000 and a sound at time 5000, nextSoundTime becomes 7000: an endpoint at
// 6000 is silent and does not move that time, and one at 7000 sounds. An interval of 0 turns the
// sound off.
void MainWindowLogic::PlayDiscoverySound() {
    if (!soundArmed || settings.soundInterval == 0) {
        return;
    }
    uint64_t now = services.clock.Now();
    // Sounds that come too soon are dropped, not delayed.
    if (now < nextSoundTime) {
        return;
    }
    uint32_t size = 0;
    // When the content lacks WAVE resource 1, nothing plays, yet the pacing still moves on.
    const unsigned char* wave = services.content.FindResourceData("WAVE", "1", size);
    if (wave != nullptr) {
        services.sound.PlayWave(wave, size);
    }
    nextSoundTime = now + settings.soundInterval;
}

void MainWindowLogic::OnAboutCommand() {
    std::optional<std::string> text = services.content.LoadResourceText("TEXT", "ABOUT");
    if (text) {
        services.about.ShowAbout(*text);
    }
}

// The intro id is restored because OnEndpointAdded cleared it after the first search's first
// endpoint.
void MainWindowLogic::OnNewSearchCommand() {
    // A poll still running would start discovery for the old page, whose endpoints are dropped.
    services.timers.StopTimer(TIMER_READY_POLL);
    services.timers.StopTimer(TIMER_NOT_FOUND);
    services.discovery.StopDiscovery();
    notFoundShown = true;
    DropDiagnosis();
    settings.introElementId = introAtStart;
}

// Without string IDS_START_URL nothing loads, and endpoint messages stay ignored until a root page
// is served.
void MainWindowLogic::OnNewSearchQueued() {
    std::optional<std::string> start = services.content.LoadStringAlloc(IDS_START_URL);
    if (start) {
        static_cast<void>(services.page.NavigateTo(*start));
    }
}

void MainWindowLogic::OnDestroy() {
    services.quit.PostQuit(QUIT_WINDOW_CLOSED);
}

} // namespace orvdsc
