#include "E2eSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace orvdsc::e2e {
FakeDefaultHandler* defaultHandler = nullptr;
} // namespace orvdsc::e2e

// The window's tests share one process-wide default URL handler, installed before anything can
// ask GIO for an application; accessibility and D-Bus are not wanted under Xvfb.
int main(int argc, char** argv) {
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    g_setenv("GTK_A11Y", "none", TRUE);
#ifdef ORVDSC_E2E_GDK_SCALE
    // A window at a multiple of the display's density, as on a high-density screen.
    g_setenv("GDK_SCALE", ORVDSC_E2E_GDK_SCALE, TRUE);
#endif
    orvdsc::e2e::FakeDefaultHandler handler;
    orvdsc::e2e::defaultHandler = &handler;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
