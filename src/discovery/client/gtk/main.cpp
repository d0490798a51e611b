#include "discovery/client/ContentStore.h"
#include "discovery/client/ShowCommands.h"
#include "discovery/client/gtk/ShellApplication.h"

#include "Version.h"

#include <glib.h>

#include <cstdio>
#include <cstring>

// The discovery window. What it shows and how it behaves comes from the content linked into
// this executable, never from its command line: apart from the two standard questions a
// desktop asks every program (--help, --version, answered before anything starts), arguments
// are left to GTK, which takes its own and ignores the rest.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        gchar* name = g_path_get_basename(argv[0]);
        std::printf("Usage: %s [--help] [--version]\n"
                    "Shows the devices on the local network that carry an embedded web server;\n"
                    "a click on a device opens its pages in the default web browser.\n"
                    "GTK's standard options are accepted.\n",
                    name);
        g_free(name);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("orvdsc (%s) %s\n", ORVDSC_PRODUCT, ORVDSC_VERSION);
        return 0;
    }
    orvdsc::ShellApplication application(orvdsc::GetProgramContent());
    if (!application.Start(&argc, &argv, orvdsc::SHOW_DEFAULT)) {
        if (application.NoDisplay()) {
            std::fprintf(stderr, "orvdsc: no display could be opened (DISPLAY or WAYLAND_DISPLAY "
                                 "must name a desktop session)\n");
            return 1;
        }
        return 0;
    }
    return application.Run();
}
