#include "discovery/client/gtk/BrowserHost.h"

#include "discovery/client/LinkPolicy.h"
#include "discovery/client/gtk/SchemeBridge.h"
#include "discovery/client/gtk/UserStyle.h"

#include <webkit2/webkit2.h>

namespace orvdsc {

namespace {

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
    return static_cast<BrowserHost*>(data)->DecidePolicy(decision, type) ? TRUE : FALSE;
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                       gpointer data) {
    return static_cast<BrowserHost*>(data)->ShowContextMenu(menu) ? FALSE : TRUE;
}

// New windows are never opened: links that ask for one are handled by the policy decision.
GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

} // namespace

BrowserHost::BrowserHost(SchemeBridge& scheme, GActionGroup* menuActions, const MenuItem* items,
                         std::function<void(std::string url)> onOpenLink)
    : actions(menuActions), menu(items), openLink(std::move(onOpenLink)),
      linkSchemes(scheme.Content()) {
    g_object_ref(actions);
    // A context of its own: the scheme is registered once per context, and nothing the
    // program shows is cached or stored beyond this view's life.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    scheme.Register(context);

    view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_object_ref_sink(view);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    g_object_set(settings, "enable-javascript-markup", FALSE, "enable-developer-extras", FALSE,
                 "enable-back-forward-navigation-gestures", FALSE, "enable-page-cache", FALSE,
                 "javascript-can-open-windows-automatically", FALSE, nullptr);
    AddUserStyle(webkit_web_view_get_user_content_manager(view));
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(view, "create", G_CALLBACK(OnCreate), this);
}

BrowserHost::~BrowserHost() {
    Close();
    g_object_unref(view);
    g_object_unref(context);
    g_object_unref(actions);
}

GtkWidget* BrowserHost::Widget() const {
    return GTK_WIDGET(view);
}

void BrowserHost::Close() {
    if (view != nullptr) {
        g_signal_handlers_disconnect_by_data(view, this);
        webkit_web_view_stop_loading(view);
    }
}

bool BrowserHost::DecidePolicy(void* decisionPointer, int decisionType) {
    auto* decision = WEBKIT_POLICY_DECISION(decisionPointer);
    if (decisionType == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // The engine does not say which frame a navigation is for, so frames are kept empty:
        // a document that is not the page itself is refused. Then no link that a user can
        // activate lives outside the main frame, whatever markup reached the page.
        if (!webkit_response_policy_decision_is_main_frame_main_resource(
                WEBKIT_RESPONSE_POLICY_DECISION(decisionPointer))) {
            webkit_policy_decision_ignore(decision);
            return true;
        }
        return false;
    }
    if (decisionType != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        decisionType != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return false;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decisionPointer));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr) {
        return false;
    }
    LinkNavigation navigation;
    navigation.uri = uri;
    navigation.linkClicked =
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    navigation.userGesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
    navigation.redirect = webkit_navigation_action_is_redirect(action) != FALSE;
    // A new window is never the page itself. The engine does not tell which frame a navigation
    // action is for; as frames hold no document (above), a link the user activates is one of
    // the page itself.
    navigation.mainFrame = decisionType == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
    LinkDecision link = DecideLink(navigation, linkSchemes);
    if (!link.cancel) {
        return false;
    }
    // The view never goes to an "orvdsc:open," address; a URL to open is posted, so that the
    // handler runs after this callback has returned to the engine.
    webkit_policy_decision_ignore(decision);
    if (link.open) {
        openLink(std::move(*link.open));
    }
    return true;
}

bool BrowserHost::ShowContextMenu(void* menuPointer) {
    auto* contextMenu = static_cast<WebKitContextMenu*>(menuPointer);
    // The same menu on any element and on selected text: the engine's own items all go.
    webkit_context_menu_remove_all(contextMenu);
    for (const MenuItem* item = menu; item->label != nullptr; ++item) {
        WebKitContextMenuItem* entry = nullptr;
        if (item->action == nullptr || item->action[0] == '\0') {
            entry = webkit_context_menu_item_new_separator();
        } else {
            GAction* action = g_action_map_lookup_action(G_ACTION_MAP(actions), item->action);
            if (action == nullptr) {
                continue;
            }
            entry = webkit_context_menu_item_new_from_gaction(action, item->label, nullptr);
        }
        webkit_context_menu_append(contextMenu, entry);
    }
    return true;
}

} // namespace orvdsc
