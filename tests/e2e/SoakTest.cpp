#include "WindowFixture.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

// The window left running for over a minute while devices appear, change their description and
// fall silent until they expire, in cycles of five rounds:
//   0  a set of devices appears
//   1  the same devices change their descriptions; then the window is left alone for a while
//      with them answering unchanged, so that nothing touches the page (the web engine drops
//      its idle script context in this process after some seconds without use)
//   2  another set: some devices appear, some change, the rest fall silent and expire later
//   3  that set changes its descriptions
//   4  all devices are silent and every endpoint expires
// Under the sanitizer build this is where faults of the long-lived paths show up: the engine's
// worker and its table, the posted messages, the page updates, and the web engine's own timers
// and collections in this process. The sanitizers report on their own (and abort the test);
// leaks are checked when the test program ends.
//
// It runs beside the other window tests: its content discovers on loopback ports of its own, and
// its single-instance channel lives in the test program's own runtime directory (E2eMain.cpp).
namespace orvdsc::test {
namespace {

constexpr uint16_t SOAK_QUERY_PORT = 41186;
constexpr uint16_t SOAK_RESPONSE_PORT = 41185;
constexpr gint64 SOAK_US = 60 * G_USEC_PER_SEC;
constexpr int DEVICES = 12;
constexpr int CYCLE = 5;
// Longer than the web engine keeps an unused script context.
constexpr int IDLE_MS = 12000;
// Queries go out every second and a device expires after 6 s of silence (the content's
// strings 21 and 22); these deadlines leave room for a loaded machine and the sanitizers.
constexpr int ROUND_MS = 15000;
constexpr int EXPIRY_MS = 20000;

// The devices of one round, empty in the silent one. A device is its index: port 8000 + index
// from one of four loopback addresses. Two thirds of them answer, another two thirds every
// second round, each with a description that names the round.
DeviceList RoundDevices(int round, std::vector<std::string>& descriptions) {
    DeviceList devices;
    const int place = round % CYCLE;
    if (place == CYCLE - 1) {
        return devices;
    }
    const int shift = round / CYCLE + (place >= 2 ? 1 : 0);
    for (int i = 0; i < DEVICES; ++i) {
        if ((i + shift) % 3 == 0) {
            continue;
        }
        const std::string description = "d" + std::to_string(i) + "r" + std::to_string(round);
        descriptions.push_back(description);
        devices.emplace_back("port=" + std::to_string(8000 + i) + "&descr=" + description,
                             "127.0.0." + std::to_string(2 + i % 4));
    }
    return devices;
}

// Waits until `script` evaluates to `expected` on the page, looking four times a second rather
// than as often as the page answers: the soak runs beside other tests and should cost little.
std::string WaitForPage(WebKitWebView* view, const std::string& script, const std::string& expected,
                        int timeoutMs) {
    constexpr gint64 PACE_US = 250 * 1000;
    std::string last = "<no answer>";
    gint64 next = 0;
    RunUntil(
        [&] {
            if (g_get_monotonic_time() < next) {
                return false;
            }
            next = g_get_monotonic_time() + PACE_US;
            last = Evaluate(view, script).value_or("<no answer>");
            return last == expected;
        },
        timeoutMs);
    return last;
}

constexpr char ENDPOINT_COUNT[] =
    "String(document.querySelectorAll('body > div[id^=\"ep_\"]').length)";

// True when the page shows each of `descriptions` and no more endpoints than devices exist.
std::string ShowsAll(const std::vector<std::string>& descriptions) {
    std::string list;
    for (const std::string& description : descriptions) {
        list += (list.empty() ? "'" : ",'") + description + "'";
    }
    return "const shown = new Set(Array.from(document.querySelectorAll('table.epattrs td'))"
           "    .map(c => c.textContent));"
           "const count = document.querySelectorAll('body > div[id^=\"ep_\"]').length;"
           "String(count <= " +
           std::to_string(DEVICES) + " && [" + list + "].every(d => shown.has(d)))";
}

class Soak : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Out of the way of the tests that run beside it: where their pointer acts, and under a
        // title of its own, since they find the program's windows by theirs.
        GtkWindow* window = app->Window()->Window();
        gtk_window_set_title(window, "Soak");
        gtk_window_resize(window, 400, 300);
        gtk_window_move(window, 880, 720);
    }
};

TEST_F(Soak, DevicesComeChangeAndGoForAMinute) {
    WaitForStartPage();
    const gint64 start = g_get_monotonic_time();
    int round = 0;
    for (; g_get_monotonic_time() - start < SOAK_US; ++round) {
        std::vector<std::string> descriptions;
        DeviceList answering = RoundDevices(round, descriptions);
        if (answering.empty()) {
            ASSERT_EQ(WaitForPage(View(), ENDPOINT_COUNT, "0", EXPIRY_MS), "0")
                << "round " << round;
            continue;
        }
        LoopbackDevices devices(std::move(answering), SOAK_QUERY_PORT, {"bind:127.0.0.1"},
                                SOAK_RESPONSE_PORT);
        ASSERT_EQ(devices.Start(), 0) << "round " << round;
        const std::string showsAll = ShowsAll(descriptions);
        ASSERT_EQ(WaitForPage(View(), showsAll, "true", ROUND_MS), "true") << "round " << round;
        if (round % CYCLE == 1) {
            // Left alone: the scenario is a stretch of time, not a wait for something.
            RunFor(IDLE_MS);
            ASSERT_EQ(Evaluate(View(), showsAll), "true") << "round " << round;
        }
    }
    // Everything falls silent at the end, and the page empties.
    EXPECT_EQ(WaitForPage(View(), ENDPOINT_COUNT, "0", EXPIRY_MS), "0");
    EXPECT_GE(round, CYCLE) << "at least one whole cycle in the minute";
}

} // namespace
} // namespace orvdsc::test
