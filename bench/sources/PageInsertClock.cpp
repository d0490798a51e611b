/*
 * Records when row elements enter a WebKit view's page, on the page's own clock converted to the
 * UI process's monotonic microseconds. The constructor injects the observer script into a script
 * world of its own at the start of each top-frame document and connects a handler for its channel.
 * Each post travels through OnScriptMessage into OnPosted, which parses "<clock> <id> <text>" and
 * appends an Insertion. FirstWith scans those in arrival order, Clear empties them between
 * searches, and the destructor undoes the registration and drops the manager reference.
 */
#include "PageInsertClock.h"

#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdlib>

namespace orvdsc::test {
namespace {

constexpr char WORLD[] = "orvdsc-bench";
// Must equal the handler name the script posts to; renaming one without the other means no post
// reaches the handler.
constexpr char CHANNEL[] = "orvdscBenchInserted";

// The page's clock is its time origin plus performance.now(), in milliseconds since the epoch
// (the system's real-time clock, in steps of WebKit's timer resolution). One post per row
// element and page: "<clock> <id> <text>".
constexpr char OBSERVER[] = R"JS(
(() => {
    const seen = new Set();
    const rows = '[id^="ep_"], [id^="sv_"]';
    const post = (at, element) => {
        if (seen.has(element.id)) return;
        seen.add(element.id);
        window.webkit.messageHandlers.orvdscBenchInserted.postMessage(
            at.toFixed(3) + ' ' + element.id + ' ' + element.textContent);
    };
    new MutationObserver(records => {
        const at = performance.timeOrigin + performance.now();
        for (const record of records) {
            for (const node of record.addedNodes) {
                if (node.nodeType !== Node.ELEMENT_NODE) continue;
                if (node.matches(rows)) post(at, node);
                node.querySelectorAll(rows).forEach(inner => post(at, inner));
            }
        }
    }).observe(document, {childList: true, subtree: true});
})();
)JS";

void OnScriptMessage(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result,
                     gpointer data) {
    // The string is newly allocated and released by g_free below; a null result becomes "", which
    // OnPosted drops because no space follows a number.
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    static_cast<PageInsertClock*>(data)->OnPosted(text != nullptr ? text : "");
    g_free(text);
}

} // namespace

PageInsertClock::PageInsertClock(WebKitWebView* view)
    : manager(webkit_web_view_get_user_content_manager(view)),
      script(webkit_user_script_new_for_world(OBSERVER, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WORLD,
                                              nullptr, nullptr)) {
    // Keeps the manager alive for this object's lifetime; balanced by the unref in the destructor.
    g_object_ref(manager);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, CHANNEL, WORLD);
    const std::string signal = std::string("script-message-received::") + CHANNEL;
    // The detailed signal name limits callbacks to this channel; `this` is the user data, so the
    // object must stay put, which is why copying is deleted.
    handler = g_signal_connect(manager, signal.c_str(), G_CALLBACK(OnScriptMessage), this);
}

PageInsertClock::~PageInsertClock() {
    // Disconnecting first means no post can arrive while the rest is being torn down.
    g_signal_handler_disconnect(manager, handler);
    webkit_user_content_manager_unregister_script_message_handler_in_world(manager, CHANNEL, WORLD);
    webkit_user_content_manager_remove_script(manager, script);
    webkit_user_script_unref(script);
    g_object_unref(manager);
}

void PageInsertClock::OnPosted(const std::string& message) {
    Insertion insertion;
    insertion.told = g_get_monotonic_time();
    // The gap between the real-time and monotonic clocks, both in microseconds, taken at receipt
    // so the page's real-time clock can be mapped onto monotonic time.
    const gint64 realMinusMonotonic = g_get_real_time() - insertion.told;
    char* end = nullptr;
    const double pageMs = std::strtod(message.c_str(), &end);
    // When strtod reads no number, `end` is the message start and the check fails, leaving `rest`
    // empty.
    const std::string rest = end != nullptr && *end == ' ' ? std::string(end + 1) : std::string();
    const std::size_t space = rest.find(' ');
    // Drops non-finite clocks and posts with no space after the id; the text may hold further
    // spaces, since only the first one splits.
    if (!std::isfinite(pageMs) || space == std::string::npos) {
        return;
    }
    // Milliseconds become microseconds, then the offset is removed: a page clock of 5000.250 ms is
    // 5000250 µs, and with an offset of 4000000 µs inPage is 1000250.
    insertion.inPage = std::llround(pageMs * 1000.0) - realMinusMonotonic;
    insertion.id = rest.substr(0, space);
    insertion.text = rest.substr(space + 1);
    insertions.push_back(std::move(insertion));
}

// Returns a copy of the earliest matching insertion; an empty tag matches the first one.
std::optional<PageInsertClock::Insertion> PageInsertClock::FirstWith(const std::string& tag) const {
    for (const Insertion& insertion : insertions) {
        if (insertion.text.find(tag) != std::string::npos) {
            return insertion;
        }
    }
    return std::nullopt;
}

} // namespace orvdsc::test
