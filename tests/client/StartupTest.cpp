// Start-up over a recording shell: the order of the steps, the end of start-up at the first
// failing step, and the start page's quit codes, which leave the window hidden but let the rest
// of start-up run.

#include "discovery/client/Startup.h"
#include "ClientFakes.h"
#include "discovery/client/ContentStore.h"
#include "discovery/client/ShellSettings.h"
#include "discovery/client/WindowServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

using Log = std::vector<std::string>;

// Plays both the start-up steps and the quit poster, so every call lands in one log in call order.
// That shared log is what lets a test see where a quit code falls among the steps.
class RecordingSteps : public StartupSteps, public QuitPoster {
  public:
    bool CheckEngineVersion() override { return Step("version"); }
    bool ApplyInstancePolicy(int showCommand) override {
        return Step("instance " + std::to_string(showCommand));
    }
    bool CreateBrowserWindow() override { return Step("window"); }
    // Not routed through Step: a failing entry never matches here, and only navigateResult decides
    // the outcome.
    HResult NavigateTo(const std::string& url) override {
        log.push_back("navigate " + url);
        return navigateResult;
    }
    void CreateWindowLogic(const ShellSettings& settings) override {
        // Logging notFoundSeconds shows that the settings were built from IDS_NOT_FOUND_SECONDS,
        // so "130" appears as "logic 130".
        log.push_back("logic " + std::to_string(settings.notFoundSeconds));
    }
    bool InitSockets() override { return Step("sockets"); }
    void ShowWindow(int showCommand) override {
        log.push_back("show " + std::to_string(showCommand));
    }
    void PostQuit(int code) override { log.push_back("quit " + std::to_string(code)); }

    Log log;
    std::string failing; // the step that fails, by its log entry
    HResult navigateResult = HR_OK;

  private:
    // The entry is logged before the outcome is decided, so a failing step is still the last entry
    // of the log.
    bool Step(const std::string& entry) {
        log.push_back(entry);
        return entry != failing;
    }
};

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        content.SetString(IDS_START_URL, "orvdsc:root");
        content.SetString(IDS_NOT_FOUND_URL, "orvdsc:res,notfound");
        content.SetString(IDS_NOT_FOUND_SECONDS, "130");
    }
    // Builds a fresh ContentStore from content on each call, so strings that a test sets or erases
    // after SetUp take effect. The store is held in a member of the fixture.
    bool Run() {
        store = std::make_unique<ContentStore>(content.Build());
        // The same object is passed twice, once as StartupSteps and once as QuitPoster.
        Startup startup(*store, steps, steps);
        return startup.Run(SHOW_COMMAND);
    }

    // Shows up in the log as "instance 10" and "show 10".
    static constexpr int SHOW_COMMAND = 10;
    TestContent content;
    std::unique_ptr<ContentStore> store;
    RecordingSteps steps;
};

TEST_F(StartupTest, StepsRunInOrderAndTheWindowIsShownLast) {
    EXPECT_TRUE(Run());
    EXPECT_EQ(steps.log, (Log{"version", "instance 10", "window", "navigate orvdsc:root",
                              "logic 130", "sockets", "show 10"}));
}

TEST_F(StartupTest, FirstFailingStepEndsStartUp) {
    const struct {
        std::string failing;
        Log log;
    } cases[] = {
        {"version", {"version"}},
        {"instance 10", {"version", "instance 10"}},
        {"window", {"version", "instance 10", "window"}},
        {"sockets",
         {"version", "instance 10", "window", "navigate orvdsc:root", "logic 130", "sockets"}},
    };
    for (const auto& c : cases) {
        // The fixture is shared by all cases, so the log is cleared before each run.
        steps.log.clear();
        steps.failing = c.failing;
        EXPECT_FALSE(Run()) << c.failing;
        EXPECT_EQ(steps.log, c.log) << c.failing;
    }
}

// The expected log puts the reading of the not-found time between the instance policy and the
// window: without that time, no window step is logged.
TEST_F(StartupTest, NotFoundPageWithoutItsTimeEndsStartUpBeforeTheWindow) {
    content.strings.erase(IDS_NOT_FOUND_SECONDS);
    EXPECT_FALSE(Run());
    EXPECT_EQ(steps.log, (Log{"version", "instance 10"}));
}

// A missing start URL posts -1 without navigating, and a navigation returning HR_INVALIDARG posts
// -2 after it. In both cases the logic and sockets steps still run, "show" never appears, and Run
// still returns true.
TEST_F(StartupTest, StartPageFailuresPostTheirQuitCodeAndKeepTheWindowHidden) {
    const struct {
        std::optional<std::string> startUrl;
        HResult navigateResult;
        const char* quit;
    } cases[] = {
        {std::nullopt, HR_OK, "quit -1"},
        {"not a url", HR_INVALIDARG, "quit -2"},
    };
    for (const auto& c : cases) {
        steps.log.clear();
        if (c.startUrl) {
            content.SetString(IDS_START_URL, *c.startUrl);
        } else {
            content.strings.erase(IDS_START_URL);
        }
        steps.navigateResult = c.navigateResult;
        EXPECT_TRUE(Run()) << "the loop runs, to end at its first turn";
        Log expected{"version", "instance 10", "window"};
        if (c.startUrl) {
            expected.push_back("navigate " + *c.startUrl);
        }
        // The quit code is logged right after the window step, or after navigation when there is
        // one, and before the logic step.
        expected.insert(expected.end(), {c.quit, "logic 130", "sockets"});
        EXPECT_EQ(steps.log, expected) << c.quit;
    }
}

} // namespace
} // namespace orvdsc::test
