// Texts that cross to the page must be valid UTF-8; device bytes are anything.

#include "discovery/client/Utf8Text.h"
#include "discovery/client/PageOperations.h"

#include <gtest/gtest.h>

namespace orvdsc {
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
    for (const Case& c : cases)
        EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

TEST(InsertAnchor, NamesThePlaceOfNewElements) {
    EXPECT_EQ(ClassifyInsertAnchor(std::nullopt), InsertPlace::BodyStart);
    EXPECT_EQ(ClassifyInsertAnchor(std::string()), InsertPlace::BodyStart);
    EXPECT_EQ(ClassifyInsertAnchor(std::string("END")), InsertPlace::BodyEnd);
    EXPECT_EQ(ClassifyInsertAnchor(std::string("end")), InsertPlace::AfterElement);
    EXPECT_EQ(ClassifyInsertAnchor(std::string("intro_txt")), InsertPlace::AfterElement);
}

} // namespace
} // namespace orvdsc
