/*
 * Hands a URL to GIO's default handler for its scheme and discards any launch error.
 */
#include "discovery/client/gtk/DefaultUrlOpener.h"

#include <gio/gio.h>

namespace orvdsc {

void DefaultUrlOpener::OpenUrl(const std::string& url) {
    if (url.empty()) {
        return;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        g_clear_error(&error);
    }
}

} // namespace orvdsc
