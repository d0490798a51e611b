#include "discovery/client/win32/VersionCheck.h"

#include <gtest/gtest.h>

namespace orvdsc::test {
namespace {

// The browser component answers DllGetVersion with a version the window accepts; a wrong
// structure size or a missed export would fail here before any box is shown.
TEST(BrowserVersion, ShdocvwReportsAVersionOfFiveOrLater) {
    const BrowserVersion version = ReadBrowserVersion();
    ASSERT_GE(version.result, 0) << std::hex << version.result;
    EXPECT_GE(version.major, 5u);
}

} // namespace
} // namespace orvdsc::test
