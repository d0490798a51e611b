#include "discovery/client/gtk/GtkMessageBoxPresenter.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvdsc {

namespace {

constexpr int IDOK = 1;

} // namespace

int GtkMessageBoxPresenter::ShowMessageBox(bool owned, const std::string& text,
                                           const std::string& caption, uint32_t boxType) {
    // The box says why the program cannot go on; the same words go to standard error on one
    // line, for a session's log and for a user who started the program from a terminal.
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "orvdsc: %s: %s\n", caption.c_str(), line.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        return 0;
    }
    const GtkMessageType kind =
        (boxType & BOX_ICON_ERROR) != 0 ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER;
    GtkWidget* dialog = gtk_message_dialog_new(owned ? owner : nullptr, GTK_DIALOG_MODAL, kind,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    // A box with only an OK button answers OK however it is closed.
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return IDOK;
}

std::optional<std::string> GtkMessageBoxPresenter::SystemErrorText(HResult code) {
    // The codes the shell can meet have the C library's text of the matching error number;
    // any other code has none, and the caller falls back to its own text.
    switch (code) {
    case HR_OUTOFMEMORY:
        return std::string(std::strerror(ENOMEM));
    case HR_INVALIDARG:
        return std::string(std::strerror(EINVAL));
    case HR_NOTIMPL:
        return std::string(std::strerror(ENOSYS));
    case HR_RESOURCE_NOT_FOUND:
        return std::string(std::strerror(ENOENT));
    default:
        return std::nullopt;
    }
}

} // namespace orvdsc
