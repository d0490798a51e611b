/*
 * Checks how message patterns are expanded on Windows. FormatWithInserts must handle line breaks
 * (%n), numbered inserts, %%, %0 and insert format specs in wide patterns. For the two shipping
 * patterns, FormatMessageText must give the same text once each CR LF of the system result is cut
 * to LF. Win32MessageBoxes::SystemErrorText must return non-empty text that does not end in a line
 * break.
 */
#include "discovery/client/MessageBoxes.h"
#include "discovery/client/win32/WideConversion.h"
#include "discovery/client/win32/Win32MessageBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

// The system's formatter and the program's own must expand the shipping texts alike: the
// Linux shell shows the same boxes through FormatMessageText.
TEST(MessageFormat, SystemFormatterExpandsLineBreaksAndInserts) {
    // One pattern, its inserts in the order %1, %2 and so on, and the exact text expected back.
    struct Case {
        std::wstring pattern;
        std::vector<std::wstring> inserts;
        std::wstring expected;
    };
    // Inserts are picked by number, not position: "%2 before %1" with {one, two} gives "two before
    // one". %0 ends the output, so " and the rest" is dropped and only "100% sure" remains. The
    // "!s!" spec is consumed, not copied.
    const std::vector<Case> cases = {
        {L"Unable to determine the version:%n%1",
         {L"Access is denied."},
         L"Unable to determine the version:\r\nAccess is denied."},
        {L"%2 before %1", {L"one", L"two"}, L"two before one"},
        {L"100%% sure%0 and the rest", {}, L"100% sure"},
        {L"no inserts at all", {}, L"no inserts at all"},
        {L"insert with %1!s! format", {L"text"}, L"insert with text format"},
    };
    for (const Case& c : cases) {
        const std::optional<std::wstring> formatted = FormatWithInserts(c.pattern, c.inserts);
        // The pattern is printed in UTF-8 so a failure names its case, and ASSERT stops at the
        // first pattern the formatter rejects.
        ASSERT_TRUE(formatted.has_value()) << Utf8FromWide(c.pattern);
        EXPECT_EQ(*formatted, c.expected) << Utf8FromWide(c.pattern);
    }
}

TEST(MessageFormat, PortableFormatterAgreesWithTheSystemOnTheShippingTexts) {
    const std::string text4 =
        "Unable to determine the version Internet Explorer installed on your system:%n%1";
    const std::string text6 =
        "The embedded browser could not be managed due to the following error:%n%1";
    for (const std::string& pattern : {text4, text6}) {
        const std::optional<std::wstring> system =
            FormatWithInserts(WideFromUtf8(pattern), {L"Unspecified error"});
        const std::optional<std::string> portable =
            FormatMessageText(pattern, {"Unspecified error"});
        ASSERT_TRUE(system.has_value());
        ASSERT_TRUE(portable.has_value());
        // The system breaks lines with CR LF, the program's own formatter with LF alone.
        std::string systemText = Utf8FromWide(*system);
        // find gives the index of the CR, and erasing one character there leaves the LF at that
        // same index. The next search starts at that LF, which cannot begin "\r\n", so no break is
        // skipped. For example, "a\r\nb" becomes "a\nb".
        for (std::size_t at = systemText.find("\r\n"); at != std::string::npos;
             at = systemText.find("\r\n", at)) {
            systemText.erase(at, 1);
        }
        EXPECT_EQ(systemText, *portable);
    }
}

TEST(MessageFormat, SystemErrorTextHasNoTrailingLineBreak) {
    Win32MessageBoxes boxes;
    // Both '\n' and '\r' are tested below, so a trailing CR LF and a lone trailing CR are each
    // caught.
    const std::optional<std::string> text = boxes.SystemErrorText(HR_OUTOFMEMORY);
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->empty());
    EXPECT_NE(text->back(), '\n');
    EXPECT_NE(text->back(), '\r');
}

} // namespace
} // namespace orvdsc::test
