// ASCII classes and case: every byte value against the C library in the "C" locale, and the
// case-insensitive comparisons.
#include "text/Ascii.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <string>

namespace orvdsc::test {
namespace {

// Reduces any int to -1, 0 or 1, so the comparison tests depend only on the sign of
// CompareNoCase's result and never on its size; for example, Sign(-7) is -1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// The ascii functions are checked against <cctype> for all 256 byte values, and ToLower, ToUpper
// and HexValue are checked in the same loop.
TEST(Ascii, ClassifiesEveryByteAsTheCLocale) {
    // A program starts in the "C" locale and nothing here changes it.
    ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    using Ours = bool (*)(char);
    using Theirs = int (*)(int);
    // Each entry pairs an ascii predicate taking char with its <cctype> counterpart taking int.
    // The lambdas capture nothing, so they convert to the plain function pointers Ours and Theirs.
    struct Class {
        const char* name;
        Ours ours;
        Theirs theirs;
    };
    const Class classes[] = {
        {"digit", [](char c) { return ascii::IsDigit(c); }, [](int c) { return std::isdigit(c); }},
        {"upper", [](char c) { return ascii::IsUpper(c); }, [](int c) { return std::isupper(c); }},
        {"lower", [](char c) { return ascii::IsLower(c); }, [](int c) { return std::islower(c); }},
        {"alpha", [](char c) { return ascii::IsAlpha(c); }, [](int c) { return std::isalpha(c); }},
        {"alnum", [](char c) { return ascii::IsAlnum(c); }, [](int c) { return std::isalnum(c); }},
        {"space", [](char c) { return ascii::IsSpace(c); }, [](int c) { return std::isspace(c); }},
        {"xdigit", [](char c) { return ascii::IsHexDigit(c); },
         [](int c) { return std::isxdigit(c); }},
    };
    // The loop counts as int because <cctype> needs a value that fits in unsigned char. `c` has
    // the same bits, which can be negative where char is signed; for example, byte 200 is -56.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        for (const Class& cls : classes) {
            // The C functions return any nonzero value for true, so their result is compared as a
            // bool.
            EXPECT_EQ(cls.ours(c), cls.theirs(byte) != 0) << cls.name << " of byte " << byte;
        }
        // The char results are cast to unsigned char so that bytes above 127 match tolower's int.
        // In the "C" locale, a byte such as 0xC4 comes back unchanged as 196.
        EXPECT_EQ(static_cast<unsigned char>(ascii::ToLower(c)), std::tolower(byte)) << byte;
        EXPECT_EQ(static_cast<unsigned char>(ascii::ToUpper(c)), std::toupper(byte)) << byte;
        const int value = ascii::HexValue(c);
        // Hex digits must give the value strtol reads in base 16, for example 'f' gives 15. Every
        // other byte must give -1.
        if (std::isxdigit(byte) != 0) {
            const char digit[2] = {c, '\0'};
            EXPECT_EQ(value, std::stoi(digit, nullptr, 16)) << byte;
        } else {
            EXPECT_EQ(value, -1) << byte;
        }
    }
}

// UpperHexDigit uses only the low four bits, so 0xFA gives 'A'. "%X" of those bits is the expected
// digit, and HexValue must read it back as the same bits.
TEST(Ascii, WritesUpperCaseHexDigitsOfTheLowFourBits) {
    for (unsigned value = 0; value < 256; ++value) {
        char expected[4];
        std::snprintf(expected, sizeof expected, "%X", value & 0x0F);
        EXPECT_EQ(ascii::UpperHexDigit(value), expected[0]) << value;
        EXPECT_EQ(ascii::HexValue(ascii::UpperHexDigit(value)), static_cast<int>(value & 0x0F));
    }
    // Because this is a static_assert, UpperHexDigit must be usable as a constant expression.
    static_assert(ascii::UpperHexDigit(0x10) == '0' && ascii::UpperHexDigit(0xFA) == 'A');
}

// All 65536 pairs are compared. ASSERT stops the test at the first mismatch instead of reporting
// thousands. For example, 'a' (97) against 'B' (lower 98) gives -1.
TEST(Ascii, ComparesSingleBytesAsTheirLowerCaseUnsignedValues) {
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            const std::string a(1, static_cast<char>(x));
            const std::string b(1, static_cast<char>(y));
            const int expected = Sign(std::tolower(x) - std::tolower(y));
            ASSERT_EQ(Sign(ascii::CompareNoCase(a, b)), expected) << x << " " << y;
            ASSERT_EQ(ascii::EqualNoCase(a, b), expected == 0) << x << " " << y;
        }
    }
}

TEST(Ascii, ComparesStringsIgnoringCase) {
    struct Case {
        std::string a;
        std::string b;
        int sign;
    };
    const Case cases[] = {
        {"", "", 0},
        {"Http", "hTTP", 0},
        {"http", "https", -1}, // a proper prefix comes first
        {"HTTPS", "http", 1},  //
        {"a_", "A[", 1},       // '_' (0x5F) against '[' (0x5B): compared as lower case
        {"_", "a", -1},        // '_' is below 'a' but above 'A'
        {"\xC4", "\xE4", -1},  // bytes from 0x80 up have no case
        {"\x80", "z", 1},      // and count as unsigned
        {std::string("a\0b", 3), std::string("A\0B", 3), 0},
        {std::string("a\0b", 3), std::string("a\0c", 3), -1},
    };
    // Each case is also checked with its operands swapped, which must negate the sign. EqualNoCase
    // must agree with a sign of 0.
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(ascii::CompareNoCase(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(ascii::CompareNoCase(c.b, c.a)), -c.sign) << c.b << " / " << c.a;
        EXPECT_EQ(ascii::EqualNoCase(c.a, c.b), c.sign == 0) << c.a << " / " << c.b;
    }
}

TEST(Ascii, StartsWithIgnoringCase) {
    struct Case {
        const char* text;
        const char* prefix;
        bool starts;
    };
    // An empty prefix matches every text. Bytes from 0x80 up are not folded, so 0xC4 never matches
    // 0xE4.
    const Case cases[] = {
        {"ORVDSC:open,x", "orvdsc:", true},
        {"orvdsc:", "ORVDSC:", true},
        {"anything", "", true},
        {"", "", true},
        {"orv", "orvdsc", false}, // shorter than the prefix
        {"xorvdsc:", "orvdsc:", false},
        {"\xC4x", "\xE4", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ascii::StartsWithNoCase(c.text, c.prefix), c.starts) << c.text << " " << c.prefix;
    }
}

} // namespace
} // namespace orvdsc::test
