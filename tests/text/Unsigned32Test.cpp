// Numbers as a 32-bit strtoul reads them: settings, socket options and the "port" of answers.
#include "text/Unsigned32.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace orvdsc::test {
namespace {

TEST(Unsigned32, ReadsAs32BitStrtoulWithAutomaticBase) {
    struct Case {
        const char* text;
        uint32_t value;
        std::size_t stop; // characters consumed
    };
    const Case cases[] = {
        {"130", 130, 3},
        {"0x10", 16, 4},
        {"0X1f", 31, 4},
        {"010", 8, 3},
        {"09", 0, 1},           // octal stops at 9
        {"0x", 0, 1},           // "0" read, "x" not a digit
        {"0xg", 0, 1},          //
        {"  \t42", 42, 5},      // leading white space
        {"+7", 7, 2},           //
        {"-1", 4294967295u, 2}, // negated in 32 bits
        {"-5", 4294967291u, 2},
        {"12abc", 12, 2},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"4294967295", 4294967295u, 10},
        {"4294967296", 4294967295u, 10}, // too large saturates
        {"99999999999999999999999", 4294967295u, 23},
        {"-4294967296", 4294967295u, 11},
        {"10000:20000", 10000, 5},
    };
    for (const Case& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(ReadUnsigned32(c.text, 0, &end), c.value) << '"' << c.text << '"';
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.stop) << '"' << c.text << '"';
    }
}

TEST(Unsigned32, ReadsInAGivenBase) {
    struct Case {
        const char* text;
        int base;
        uint32_t value;
        std::size_t stop;
    };
    const Case cases[] = {
        {"8080x", 10, 8080, 4}, // an answer's "port"
        {"010", 10, 10, 3},     // no octal in base 10
        {"0x10", 10, 0, 1},     // nor hexadecimal
        {" -1", 10, 4294967295u, 3},
        {"99999999999", 10, 4294967295u, 11},
        {"0x1F", 16, 31, 4}, // base 16 takes its prefix
        {"ff", 16, 255, 2},
        {"0x", 16, 0, 1},
        {"12", 37, 0, 0}, // no such base
    };
    for (const Case& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(ReadUnsigned32(c.text, c.base, &end), c.value) << '"' << c.text << '"';
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.stop) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace orvdsc::test
