#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitUserScript WebKitUserScript;
typedef struct _WebKitWebView WebKitWebView;

namespace orvdsc::test {

// When each row element entered the live DOM of a window's page. A script of the benchmark's
// own, in a script world of its own and injected at the start of every page the view loads,
// watches the document with a MutationObserver; for every element with an endpoint or service
// id ("ep_", "sv_") that is inserted, it takes the page's clock in the observer's callback (the
// microtask right after the script call that inserted it) and posts the clock, the id and the
// element's text to the UI process. Nothing of the program is changed or hooked.
class PageInsertClock {
  public:
    struct Insertion {
        gint64 inPage = 0; // the page's clock at the insertion, as monotonic microseconds
        gint64 told = 0;   // when the UI process received the post (monotonic microseconds)
        std::string id;
        std::string text;
    };

    explicit PageInsertClock(WebKitWebView* view);
    ~PageInsertClock();
    PageInsertClock(const PageInsertClock&) = delete;
    PageInsertClock& operator=(const PageInsertClock&) = delete;

    // The first insertion whose element's text contains `tag`.
    std::optional<Insertion> FirstWith(const std::string& tag) const;
    void Clear() { insertions.clear(); }

    // The handler of the posts (public for the C callback).
    void OnPosted(const std::string& message);

  private:
    WebKitUserContentManager* manager;
    WebKitUserScript* script;
    gulong handler = 0;
    std::vector<Insertion> insertions;
};

} // namespace orvdsc::test
