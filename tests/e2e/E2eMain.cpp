#include "E2eSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace orvdsc::test {
FakeDefaultHandler* defaultHandler = nullptr;
} // namespace orvdsc::test

// The window's tests share one process-wide default URL handler, installed before anything can
// ask GIO for an application; accessibility and D-Bus are not wanted under Xvfb. Each test
// program has a runtime directory of its own, so that its windows (and the program instances
// it starts) meet only each other through the single-instance channel, never the windows of
// another test program or of the user.
int main(int argc, char** argv) {
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    g_setenv("GTK_A11Y", "none", TRUE);
#ifdef ORVDSC_E2E_GDK_SCALE
    // A window at a multiple of the display's density, as on a high-density screen.
    g_setenv("GDK_SCALE", ORVDSC_E2E_GDK_SCALE, TRUE);
#endif
    gchar* runtimeDir = g_dir_make_tmp("orvdsc-e2e-run-XXXXXX", nullptr);
    if (runtimeDir == nullptr) {
        return 1;
    }
    g_setenv("XDG_RUNTIME_DIR", runtimeDir, TRUE);
    int status = 0;
    {
        orvdsc::test::FakeDefaultHandler handler;
        orvdsc::test::defaultHandler = &handler;
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    orvdsc::test::Shell(std::string("rm -rf '") + runtimeDir + "'");
    g_free(runtimeDir);
    return status;
}
