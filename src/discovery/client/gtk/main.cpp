#include "discovery/client/ContentStore.h"
#include "discovery/client/InstancePolicy.h"
#include "discovery/client/gtk/ShellApplication.h"

#include <cstdio>

// The discovery window. It takes no arguments of its own (GTK's are tolerated); what it shows
// and how it behaves comes from the content linked into this executable.
int main(int argc, char** argv) {
    orvdsc::ShellApplication application(orvdsc::GetProgramContent());
    if (!application.Start(&argc, &argv, orvdsc::SW_SHOWDEFAULT)) {
        if (application.NoDisplay()) {
            std::fprintf(stderr, "orvdsc: no display could be opened (DISPLAY or WAYLAND_DISPLAY "
                                 "must name a desktop session)\n");
            return 1;
        }
        return 0;
    }
    return application.Run();
}
