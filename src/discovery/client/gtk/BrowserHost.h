#pragma once

#include "discovery/client/SchemeList.h"

#include <functional>
#include <string>

typedef struct _GActionGroup GActionGroup;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace orvdsc {

class SchemeBridge;

// The web view that shows the program's page, with none of a browser's own user interface: no
// context menu but the program's, no new windows, no navigation through "orvdsc:open," links.
// A navigation (or new-window request) whose URL begins with "orvdsc:open," (prefix compared
// without regard to case) is always cancelled; the text behind the prefix is handed, unchanged,
// to `openLink` (which posts it to the window rather than acting inside the engine's callback)
// only for a user's activation of a link in the page whose scheme the content's scheme list
// holds (DecideLink). The page's own script markup is switched off: the page needs none, and so
// nothing that a device puts into its fragment can run; the program's page updates use an
// isolated world. Frames in the page get no document (the page has none of its own), so every
// link the user can activate is one of the page itself.
class BrowserHost {
  public:
    // One item of the context menu: the label and the action name in `actions`, or an empty
    // action name for a separator.
    struct MenuItem {
        const char* label;
        const char* action;
    };

    // `scheme` serves the program's URL scheme in this view's own web context, and its content's
    // scheme list decides which links open; `actions` holds the menu's actions; `menu` ends with
    // an item whose label is nullptr.
    BrowserHost(SchemeBridge& scheme, GActionGroup* actions, const MenuItem* menu,
                std::function<void(std::string url)> openLink);
    ~BrowserHost();
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    WebKitWebView* View() const { return view; }
    GtkWidget* Widget() const;

    // Ends the view's work (closes the page); the widget goes with its window.
    void Close();

    // Handlers of the view's signals (public for the C callbacks).
    [[nodiscard]] bool DecidePolicy(void* decision, int decisionType);
    [[nodiscard]] bool ShowContextMenu(void* menu);

  private:
    WebKitWebContext* context = nullptr;
    WebKitWebView* view = nullptr;
    GActionGroup* actions;
    const MenuItem* menu;
    std::function<void(std::string url)> openLink;
    SchemeList linkSchemes;
};

} // namespace orvdsc
