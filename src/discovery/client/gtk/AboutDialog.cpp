/*
 * Builds and runs the modal About box. ShowAbout creates the dialog once, with MakeHeading's icon,
 * name and version above a scrolled read-only text view, and wires its signals to this object. The
 * dialog pointer is non-null only while the box exists: OK leads to OnClosed, which destroys the
 * widget, and the destroy signal calls OnGone, which clears the pointer. OnDelete refuses the
 * close box and OnCloseKey refuses Escape, so OK is the only way out.
 */
#include "discovery/client/gtk/AboutDialog.h"

#include "Version.h"

#include <gtk/gtk.h>

namespace orvdsc {

namespace {

// Overrides the size of GTK_ICON_SIZE_DIALOG, so a theme icon is drawn at 128 pixels.
constexpr int ICON_PIXELS = 128;

// Any response other than OK, such as a delete request, leaves the box open.
void OnResponse(GtkDialog*, gint response, gpointer data) {
    if (response == GTK_RESPONSE_OK) {
        static_cast<AboutDialog*>(data)->OnClosed();
    }
}

// The close box and the window manager's close request are refused.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
    return TRUE;
}

// Runs whenever the widget is destroyed: after OK, in the destructor, or with the main window
// through GTK_DIALOG_DESTROY_WITH_PARENT. Afterwards Dialog() returns nullptr, and ShowAbout
// builds a new box.
void OnDestroyed(GtkWidget*, gpointer data) {
    static_cast<AboutDialog*>(data)->OnGone();
}

// Escape asks the dialog to close through this signal; its default handler is not run.
void OnCloseKey(GtkDialog* dialog, gpointer) {
    g_signal_stop_emission_by_name(dialog, "close");
}

// The argument is Pango markup, so callers must escape any text they put into it.
GtkWidget* CenteredLabel(const char* markup) {
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_selectable(GTK_LABEL(label), FALSE);
    return label;
}

} // namespace

// Takes no reference on the owner; nothing is built until ShowAbout is called.
AboutDialog::AboutDialog(GtkWindow* ownerWindow) : owner(ownerWindow) {}

AboutDialog::~AboutDialog() {
    if (dialog != nullptr) {
        gtk_widget_destroy(dialog);
    }
}

GtkWidget* AboutDialog::MakeHeading() const {
    GtkWidget* heading = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    // The installed icon at the size of an About box; before installation, the window's own.
    GtkWidget* icon = nullptr;
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), ORVDSC_APP_ID)) {
        icon = gtk_image_new_from_icon_name(ORVDSC_APP_ID, GTK_ICON_SIZE_DIALOG);
        gtk_image_set_pixel_size(GTK_IMAGE(icon), ICON_PIXELS);
    } else if (gtk_window_get_icon(owner) != nullptr) {
        icon = gtk_image_new_from_pixbuf(gtk_window_get_icon(owner));
    }
    if (icon != nullptr) {
        gtk_box_pack_start(GTK_BOX(heading), icon, FALSE, FALSE, 0);
    }
    // g_markup_printf_escaped makes markup characters in the title show as text, and an untitled
    // window gives an empty name. The label copies the string, so it is freed at once.
    const char* title = gtk_window_get_title(owner);
    gchar* name = g_markup_printf_escaped("<span size=\"xx-large\" weight=\"bold\">%s</span>",
                                          title != nullptr ? title : "");
    gtk_box_pack_start(GTK_BOX(heading), CenteredLabel(name), FALSE, FALSE, 0);
    g_free(name);
    gtk_box_pack_start(GTK_BOX(heading), CenteredLabel("Version " ORVDSC_VERSION), FALSE, FALSE, 0);
    return heading;
}

void AboutDialog::ShowAbout(const std::string& text) {
    // A second call while the box exists only raises it; the new text is ignored.
    if (dialog != nullptr) {
        gtk_window_present(GTK_WINDOW(dialog));
        return;
    }
    // The trailing nullptr ends the variadic list of button labels and responses.
    dialog = gtk_dialog_new_with_buttons(
        "About this Program", owner,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_OK",
        GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 560, 600);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);

    GtkWidget* textView = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(textView), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(textView), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(textView), GTK_WRAP_WORD);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(textView), 12);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(textView), 12);
    gtk_text_view_set_top_margin(GTK_TEXT_VIEW(textView), 8);
    gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(textView), 8);
    // The byte count is passed explicitly; the buffer expects valid UTF-8 text.
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(textView)), text.c_str(),
                             static_cast<gint>(text.size()));
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    // Only ever scrolled up and down: the text wraps to the width there is.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scroller), textView);

    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(area), 12);
    gtk_box_set_spacing(GTK_BOX(area), 12);
    gtk_box_pack_start(GTK_BOX(area), MakeHeading(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(area), scroller, TRUE, TRUE, 0);

    // Every handler receives this, so the box must not outlive this object.
    g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), this);
    g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(dialog, "close", G_CALLBACK(OnCloseKey), this);
    g_signal_connect(dialog, "destroy", G_CALLBACK(OnDestroyed), this);
    gtk_widget_show_all(dialog);
    // Enter presses OK wherever the focus is: the text view takes no Enter of its own.
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
}

// Destroying the widget emits "destroy", and OnGone then clears the pointer.
void AboutDialog::OnClosed() {
    gtk_widget_destroy(dialog);
}

void AboutDialog::OnGone() {
    dialog = nullptr;
}

} // namespace orvdsc
