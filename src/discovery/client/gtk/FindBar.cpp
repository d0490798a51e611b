/*
 * Puts a find row over the web view's find controller. Typing runs Search, which highlights the
 * first match and asks for a count. Enter and the down button call Next, the up button calls
 * Previous, and Escape or the close button call Close. The controller answers through
 * counted-matches, found-text and failed-to-find-text, all of which end in ShowCount. The bar and
 * the view are referenced until the destructor.
 */
#include "discovery/client/gtk/FindBar.h"

#include <webkit2/webkit2.h>

#include <string>

namespace orvdsc {

namespace {

// Matching ignores case, and stepping past the last match wraps around.
constexpr guint32 FIND_OPTIONS =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// Caps how many matches the engine finds and counts for one query.
constexpr guint MAX_MATCHES = 1000;

void OnChanged(GtkSearchEntry*, gpointer data) {
    static_cast<FindBar*>(data)->Search();
}
// Shared by entry signals and button clicks, whose first arguments differ in type, so it is taken
// untyped. OnPrevious and OnStop are shared the same way.
void OnNext(gpointer, gpointer data) {
    static_cast<FindBar*>(data)->Next();
}
void OnPrevious(gpointer, gpointer data) {
    static_cast<FindBar*>(data)->Previous();
}
void OnStop(gpointer, gpointer data) {
    static_cast<FindBar*>(data)->Close();
}
// found-text carries a match count too, so either signal updates the label.
void OnCounted(WebKitFindController*, guint matches, gpointer data) {
    static_cast<FindBar*>(data)->ShowCount(matches);
}
void OnFailed(WebKitFindController*, gpointer data) {
    static_cast<FindBar*>(data)->ShowCount(0);
}

GtkWidget* IconButton(const char* icon, const char* tip) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_tooltip_text(button, tip);
    return button;
}

} // namespace

// The view is referenced because the destructor still reaches its find controller. The bar is
// ref-sunk so that it, and the row it contains, stay alive until the destructor releases it.
FindBar::FindBar(WebKitWebView* webView) : view(webView) {
    g_object_ref(view);
    bar = gtk_search_bar_new();
    g_object_ref_sink(bar);
    entry = gtk_search_entry_new();
    gtk_widget_set_size_request(entry, 260, -1);
    status = gtk_label_new("");
    GtkWidget* previous = IconButton("go-up-symbolic", "Previous match (Shift+Enter)");
    GtkWidget* next = IconButton("go-down-symbolic", "Next match (Enter)");
    GtkWidget* close = IconButton("window-close-symbolic", "Close (Escape)");
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new("Find:"), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), previous, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), next, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), status, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(row), close, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(bar), row);
    gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar), GTK_ENTRY(entry));
    // The row's own close button replaces it.
    gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar), FALSE);

    g_signal_connect(entry, "search-changed", G_CALLBACK(OnChanged), this);
    g_signal_connect(entry, "activate", G_CALLBACK(OnNext), this);
    g_signal_connect(entry, "next-match", G_CALLBACK(OnNext), this);
    g_signal_connect(entry, "previous-match", G_CALLBACK(OnPrevious), this);
    g_signal_connect(entry, "stop-search", G_CALLBACK(OnStop), this);
    g_signal_connect(next, "clicked", G_CALLBACK(OnNext), this);
    g_signal_connect(previous, "clicked", G_CALLBACK(OnPrevious), this);
    g_signal_connect(close, "clicked", G_CALLBACK(OnStop), this);
    // These are the handlers the destructor removes; the handlers on the entry and the buttons go
    // with their widgets.
    WebKitFindController* finder = webkit_web_view_get_find_controller(view);
    g_signal_connect(finder, "counted-matches", G_CALLBACK(OnCounted), this);
    g_signal_connect(finder, "found-text", G_CALLBACK(OnCounted), this);
    g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(OnFailed), this);
}

// Removed first, so that no result arriving later reaches this object after it is gone.
FindBar::~FindBar() {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(view), this);
    g_object_unref(bar);
    g_object_unref(view);
}

// Selecting the whole query lets the next keystroke replace it.
void FindBar::Open() {
    gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar), TRUE);
    gtk_widget_grab_focus(entry);
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
}

// Ends the controller's search and returns focus to the page, so that keys reach it again.
void FindBar::Close() {
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view));
    gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar), FALSE);
    gtk_label_set_text(GTK_LABEL(status), "");
    gtk_widget_grab_focus(GTK_WIDGET(view));
}

bool FindBar::IsOpen() const {
    return gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar)) != FALSE;
}

// An empty entry ends the search and blanks the status instead of searching for nothing. Otherwise
// both the search and the count are requested, and their results arrive later through the
// controller's signals.
void FindBar::Search() {
    WebKitFindController* finder = webkit_web_view_get_find_controller(view);
    const char* text = gtk_entry_get_text(GTK_ENTRY(entry));
    if (text[0] == '\0') {
        webkit_find_controller_search_finish(finder);
        gtk_label_set_text(GTK_LABEL(status), "");
        return;
    }
    webkit_find_controller_search(finder, text, FIND_OPTIONS, MAX_MATCHES);
    webkit_find_controller_count_matches(finder, text, FIND_OPTIONS, MAX_MATCHES);
}

void FindBar::Next() {
    WebKitFindController* finder = webkit_web_view_get_find_controller(view);
    // When the controller holds no search text, the step starts a search from the entry instead.
    if (webkit_find_controller_get_search_text(finder) == nullptr) {
        Search();
        return;
    }
    webkit_find_controller_search_next(finder);
}

void FindBar::Previous() {
    WebKitFindController* finder = webkit_web_view_get_find_controller(view);
    if (webkit_find_controller_get_search_text(finder) == nullptr) {
        Search();
        return;
    }
    webkit_find_controller_search_previous(finder);
}

// For example, 0 shows "Not found", 1 shows "1 match" and 7 shows "7 matches".
void FindBar::ShowCount(unsigned matches) {
    const std::string text = matches == 0   ? std::string("Not found")
                             : matches == 1 ? std::string("1 match")
                                            : std::to_string(matches) + " matches";
    gtk_label_set_text(GTK_LABEL(status), text.c_str());
}

} // namespace orvdsc
