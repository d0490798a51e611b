// The least a WebKitGTK program does to show a page: the toolkit, a window with a web view in
// the default web context, a small static page loaded from memory. It prints the monotonic
// clock (microseconds) when the load has finished and exits; the launch benchmark sets this
// against the discovery window's launch, both as whole processes. With --no-gpu it draws
// without the GPU compositor, as the discovery window does.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char PAGE[] = "<html><body><div><center><font size=\"+2\"><b>Searching for "
                        "endpoints...</b></font></center></div></body></html>";

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) {
        std::printf("loaded %lld\n", static_cast<long long>(g_get_monotonic_time()));
        std::fflush(stdout);
        gtk_main_quit();
    }
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* view = webkit_web_view_new();
    if (argc > 1 && std::strcmp(argv[1], "--no-gpu") == 0) {
        webkit_settings_set_hardware_acceleration_policy(
            webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
            WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), PAGE, "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
