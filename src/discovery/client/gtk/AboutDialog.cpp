#include "discovery/client/gtk/AboutDialog.h"

#include <gtk/gtk.h>

namespace orvdsc {

namespace {

void OnResponse(GtkDialog*, gint response, gpointer data) {
    if (response == GTK_RESPONSE_OK) {
        static_cast<AboutDialog*>(data)->OnClosed();
    }
}

// The close box and the window manager's close request are refused.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
    return TRUE;
}

void OnDestroyed(GtkWidget*, gpointer data) {
    static_cast<AboutDialog*>(data)->OnGone();
}

// Escape asks the dialog to close through this signal; its default handler is not run.
void OnCloseKey(GtkDialog* dialog, gpointer) {
    g_signal_stop_emission_by_name(dialog, "close");
}

} // namespace

AboutDialog::AboutDialog(GtkWindow* ownerWindow) : owner(ownerWindow) {}

AboutDialog::~AboutDialog() {
    if (dialog != nullptr) {
        gtk_widget_destroy(dialog);
    }
}

void AboutDialog::ShowAbout(const std::string& text) {
    if (dialog != nullptr) {
        gtk_window_present(GTK_WINDOW(dialog));
        return;
    }
    dialog = gtk_dialog_new_with_buttons(
        "About this Program", owner,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_OK",
        GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 520, 380);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);

    GtkWidget* textView = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(textView), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(textView), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(textView), GTK_WRAP_WORD);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(textView), 8);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(textView), 8);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(textView)), text.c_str(),
                             static_cast<gint>(text.size()));
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(scroller), textView);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(area), 8);
    gtk_box_pack_start(GTK_BOX(area), scroller, TRUE, TRUE, 0);

    g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), this);
    g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(dialog, "close", G_CALLBACK(OnCloseKey), this);
    g_signal_connect(dialog, "destroy", G_CALLBACK(OnDestroyed), this);
    gtk_widget_show_all(dialog);
    // Enter presses OK wherever the focus is: the text view takes no Enter of its own.
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
}

void AboutDialog::OnClosed() {
    gtk_widget_destroy(dialog);
}

void AboutDialog::OnGone() {
    dialog = nullptr;
}

} // namespace orvdsc
