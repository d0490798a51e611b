// Texts that cross to the page must be valid UTF-8; device bytes are anything.

#include "discovery/client/Utf8Text.h"
#include "discovery/client/PageOperations.h"

#include <gtest/gtest.h>

namespace orvdsc::test {
namespace {

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

TEST(ValidUtf8, KeepsWellFormedTextAndReplacesEachBadByte) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain <ascii> & \"quotes\"", "plain <ascii> & \"quotes\""},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", // é € 😀 U+10FFFF
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"caf\xE9", "caf" + R},              // Latin-1 byte
        {"\x80x", R + "x"},                  // stray continuation
        {"\xC0\xAF", R + R},                 // overlong "/"
        {"\xE0\x80\xAF", R + R + R},         // overlong, three bytes
        {"\xED\xA0\x80", R + R + R},         // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R}, // beyond U+10FFFF
        {"\xF5\x80", R + R},                 // no such lead byte
        {"ab\xE2\x82", "ab" + R + R},        // cut off at the end
        {"\xE2\x82x", R + R + "x"},          // cut off before ASCII
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
    }
}

TEST(ValidUtf8, FindsABadByteAnywhereInLongAsciiText) {
    // ASCII is skipped eight bytes at a time: a bad byte at every offset of a word, in the
    // tail behind the last whole word, and a good sequence that straddles two words.
    const std::string ascii(19, 'a');
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
        std::string bad = ascii;
        bad.insert(at, "\xFF");
        EXPECT_FALSE(IsValidUtf8(bad)) << at;
        EXPECT_EQ(ValidUtf8(bad), ascii.substr(0, at) + R + ascii.substr(at)) << at;
        std::string good = ascii;
        good.insert(at, "\xE2\x82\xAC");
        EXPECT_TRUE(IsValidUtf8(good)) << at;
        EXPECT_EQ(ValidUtf8(good), good) << at;
    }
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8(std::string("a\0b", 3)));
    EXPECT_FALSE(IsValidUtf8("ab\xE2\x82"));
}

TEST(Utf16Length, CountsWhatAScriptSees) {
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("plain"), 5u);
    EXPECT_EQ(Utf16Length("\xC3\xA9"), 1u);         // é: one unit
    EXPECT_EQ(Utf16Length("\xE2\x82\xAC"), 1u);     // €: one unit
    EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u); // 😀: a surrogate pair
    EXPECT_EQ(Utf16Length("a\xC3\xA9\xF0\x9F\x98\x80z"), 5u);
    EXPECT_EQ(Utf16Length(std::string("a\0b", 3)), 3u);
}

TEST(InsertAnchor, NamesThePlaceOfNewElements) {
    EXPECT_EQ(ClassifyInsertAnchor(std::nullopt), InsertPlace::BodyStart);
    EXPECT_EQ(ClassifyInsertAnchor(std::string()), InsertPlace::BodyStart);
    EXPECT_EQ(ClassifyInsertAnchor(std::string("END")), InsertPlace::BodyEnd);
    EXPECT_EQ(ClassifyInsertAnchor(std::string("end")), InsertPlace::AfterElement);
    EXPECT_EQ(ClassifyInsertAnchor(std::string("intro_txt")), InsertPlace::AfterElement);
}

} // namespace
} // namespace orvdsc::test
