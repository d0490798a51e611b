#include "text/AttrList.h"

#include "text/MemFailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace orvdsc::test {
namespace {

std::string Encode(const std::string& text) {
    CString encoded(UrlEncode(text.c_str()));
    return encoded ? encoded.get() : "<null>";
}

std::string Decode(const std::string& text, bool plusAsSpace) {
    CString decoded(UrlDecode(text.c_str(), plusAsSpace));
    return decoded ? decoded.get() : "<null>";
}

TEST(UrlEncode, KeepsOnlyAsciiLettersAndDigits) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"azAZ09", "azAZ09"},
        {"a b&c", "a%20b%26c"},
        {"-_.~", "%2D%5F%2E%7E"},
        {"\xE9\x7F\x01", "%E9%7F%01"},
        {"100%", "100%25"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Encode(text), expected) << "text: " << text;
    }
}

TEST(UrlDecode, FollowsTheEscapeRules) {
    struct Case {
        const char* text;
        bool plusAsSpace;
        std::string expected;
    };
    const Case cases[] = {
        {"a+b", true, "a b"},
        {"a+b", false, "a+b"},
        {"%41%62%6a%6A", false, "Abjj"},
        {"%4", false, ""}, // an escape cut off by the end stops the decoding
        {"%", false, ""},
        {"1%", false, "1"},
        {"ab%4", false, "ab"},
        {"%4G", false, "\x04"}, // the conversion stops at the first non-digit
        {"%zz", false, ""},     // no digit is 0, and a NUL ends the text
        {"a%00b", false, "a"},
        {"%20x", false, " x"},
        {"% 9", false, "\x09"}, // leading white space is skipped by the conversion
        {"%-1", false, "\xFF"}, // a sign negates in unsigned arithmetic
        {"%+1", false, "\x01"},
        {"%%41", false, ""}, // "%4" has no leading digit: 0 ends the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.text, c.plusAsSpace), c.expected) << "text: " << c.text;
    }
}

TEST(UrlCodec, DecodeUndoesEncodeForEveryByte) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(Decode(Encode(all), false), all);
    EXPECT_EQ(Decode(Encode(all), true), all);
}

TEST(UrlCodec, ShortAndLongTextsCodeAlike) {
    // Short results are built on the stack, long ones measured first: both ways around the
    // limit, with escapes and a decoded NUL in the long way too.
    for (std::size_t length : {1u, 169u, 170u, 171u, 600u}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(i % 3 == 0 ? ' ' : static_cast<char>('a' + i % 26));
        }
        const std::string encoded = Encode(text);
        EXPECT_EQ(encoded.size(), length + 2 * ((length + 2) / 3)) << length;
        EXPECT_EQ(Decode(encoded, false), text) << length;
        EXPECT_EQ(Decode(encoded + "%00tail", true), text) << length;
        std::string plus = text;
        std::replace(plus.begin(), plus.end(), ' ', '+');
        EXPECT_EQ(Decode(plus + "%21", true), text + "!") << length;
    }
}

TEST(UrlCodec, FailedAllocationOrShrinkGivesNullAndLeavesInputAlone) {
    const char input[] = "a b";
    int encodeFailures = test::ForEachAllocationFailure([&] {
        CString encoded(UrlEncode(input));
        if (!encoded) {
            return false;
        }
        EXPECT_STREQ(encoded.get(), "a%20b");
        return true;
    });
    EXPECT_EQ(encodeFailures, 1) << "one allocation at the exact size";
    int decodeFailures = test::ForEachAllocationFailure([&] {
        CString decoded(UrlDecode(input, true));
        if (!decoded) {
            return false;
        }
        EXPECT_STREQ(decoded.get(), "a b");
        return true;
    });
    EXPECT_EQ(decodeFailures, 1) << "one allocation at the exact size";
    EXPECT_STREQ(input, "a b");
}

} // namespace
} // namespace orvdsc::test
