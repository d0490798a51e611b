/*
 * Starts the real program window over the test's content before each test and tears it down after,
 * so each test gets a fresh application. Tests then call WaitForStartPage before anything else: it
 * polls with RunUntil until the root page has loaded and a discoverer exists. They read the page's
 * endpoint elements by evaluating JavaScript in the web view.
 */
#include "WindowFixture.h"

#include "discovery/client/InstancePolicy.h"
#include "discovery/engine/DiscoveryLifecycle.h"

#include <webkit2/webkit2.h>

#include <cstring>

namespace orvdsc::test {

namespace {

// Picks the direct children of body whose id starts with "ep_" and returns their ids, in document
// order, as JSON array text.
constexpr char ENDPOINT_IDS[] =
    "JSON.stringify(Array.from(document.querySelectorAll('body > div[id^=\"ep_\"]'))"
    ".map(e => e.id))";

} // namespace

void WindowFixture::SetUp() {
    app = std::make_unique<ShellApplication>(GetProgramContent());
    ASSERT_TRUE(app->Start(nullptr, nullptr, SHOW_DEFAULT))
        << "the window did not start (no display, or another instance kept it from starting)";
    ASSERT_FALSE(app->QuitCode().has_value());
}

void WindowFixture::TearDown() {
    app.reset();
}

void WindowFixture::WaitForStartPage() {
    ASSERT_TRUE(RunUntil(
        [this] {
            const char* uri = webkit_web_view_get_uri(View());
            // A null URI, before any load has started, counts as not ready, just as a page still
            // loading does.
            return uri != nullptr && std::strcmp(uri, "orvdsc:root") == 0 &&
                   !webkit_web_view_is_loading(View());
        },
        10000));
    // Discovery starts at the first ready poll after the load.
    ASSERT_TRUE(RunUntil([] { return CurrentDiscoverer() != nullptr; }, 5000));
}

std::string WindowFixture::EndpointIds() {
    return Evaluate(View(), ENDPOINT_IDS).value_or("<no answer>");
}

std::string WindowFixture::WaitForEndpointCount(int count, int timeoutMs) {
    std::string ids;
    // The result of RunUntil is ignored, so a timeout does not fail here. The ids are returned
    // either way, letting the caller's assertion show what the page held. A failed evaluation
    // yields "-1", which never equals a non-negative count.
    RunUntil(
        [&] {
            ids = Evaluate(View(), "document.querySelectorAll('body > div[id^=\"ep_\"]').length")
                      .value_or("-1");
            return ids == std::to_string(count);
        },
        timeoutMs);
    return EndpointIds();
}

} // namespace orvdsc::test
