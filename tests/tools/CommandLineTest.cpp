// What the tools share on their command lines: the strict readers of numbers, seconds and
// addresses, and the getopt_long driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/AddressArgument.h"
#include "tools/common/CommandLine.h"
#include "tools/common/NumberArgument.h"

namespace orvdsc::test {
namespace {

TEST(ReadWholeNumber, TakesOnlyDecimalDigitsWithinTheRange) {
    // Each case gives the text, the allowed range, whether it is taken, the value when taken and
    // the exact reason when not. Numbers too large for 32 bits, such as "4294967296" or 23 digits,
    // are reported against the upper bound, not as malformed.
    const struct {
        const char* text;
        uint32_t least;
        uint32_t most;
        bool accepted;
        uint32_t value;  // when accepted
        const char* why; // when refused
    } cases[] = {
        {"0", 0, 10, true, 0, ""},
        {"10", 0, 10, true, 10, ""},
        {"010", 0, 10, true, 10, ""}, // decimal, whatever strtoul would make of it
        {"4294967295", 0, 4294967295u, true, 4294967295u, ""},
        {"0004294967295", 0, 4294967295u, true, 4294967295u, ""},
        {"11", 0, 10, false, 0, "at most 10"},
        {"0", 1, 10, false, 0, "at least 1"},
        {"4294967296", 0, 4294967295u, false, 0, "at most 4294967295"},
        {"5000000000", 0, 4294967295u, false, 0, "at most 4294967295"},
        {"99999999999999999999999", 0, 65535, false, 0, "at most 65535"},
        {"", 0, 10, false, 0, "not a decimal number"},
        {"-1", 0, 10, false, 0, "not a decimal number"},
        {"+1", 0, 10, false, 0, "not a decimal number"},
        {" 1", 0, 10, false, 0, "not a decimal number"},
        {"1 ", 0, 10, false, 0, "not a decimal number"},
        {"0x1", 0, 10, false, 0, "not a decimal number"},
        {"1k", 0, 10000, false, 0, "not a decimal number"},
        {"1.0", 0, 10, false, 0, "not a decimal number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The sentinel 12345 shows whether a refused text left the value untouched.
        uint32_t value = 12345;
        std::string why;
        EXPECT_EQ(ReadWholeNumber(c.text, c.least, c.most, value, why), c.accepted);
        EXPECT_EQ(value, c.accepted ? c.value : 12345u) << "a refused text leaves the value";
        // Accepted texts must leave the reason empty.
        EXPECT_EQ(why, c.why);
    }
}

TEST(ReadSeconds, TakesDigitsWithAnOptionalFraction) {
    // Seconds are digits with an optional dot and at least one more digit, at most 1000000000
    // inclusive: "1000000000.0" is taken but "1000000000.5" is not. Signs, exponents, inf, nan and
    // commas are refused.
    const struct {
        const char* text;
        bool accepted;
        double seconds;
    } cases[] = {
        {"0", true, 0},
        {"1.5", true, 1.5},
        {"0.25", true, 0.25},
        {"007.50", true, 7.5},
        {"1000000000", true, 1e9},
        {"1000000000.0", true, 1e9},
        {"1000000000.5", false, 0},
        {"1000000001", false, 0},
        {"-1", false, 0},
        {"1.", false, 0},
        {".5", false, 0},
        {"1.2.3", false, 0},
        {"1e3", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"", false, 0},
        {"1,5", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double seconds = -7;
        std::string why;
        EXPECT_EQ(ReadSeconds(c.text, seconds, why), c.accepted);
        EXPECT_DOUBLE_EQ(seconds, c.accepted ? c.seconds : -7);
        // The reason is empty exactly when the text is taken, and it is printed when this fails.
        EXPECT_EQ(why.empty(), c.accepted) << why;
    }
}

TEST(ReadIPv4Address, TakesDottedQuadsOnly) {
    // Taken are four dot-separated decimal numbers from 0 to 255 with no leading zeros, no spaces
    // and no other notation; loopback means a first number of 127.
    const struct {
        const char* text;
        bool accepted;
        uint8_t octets[4];
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true, {127, 0, 0, 1}, true},
        {"127.255.255.254", true, {127, 255, 255, 254}, true},
        {"238.17.40.9", true, {238, 17, 40, 9}, false},
        {"0.0.0.0", true, {0, 0, 0, 0}, false},
        {"128.0.0.1", true, {128, 0, 0, 1}, false},
        {"238.17.40", false, {}, false},
        {"1.2.3.4.5", false, {}, false},
        {"1.2.3.256", false, {}, false},
        {"127.0.0.01", false, {}, false},
        {"0x7f.0.0.1", false, {}, false},
        {"2130706433", false, {}, false},
        {" 127.0.0.1", false, {}, false},
        {"127.0.0.1 ", false, {}, false},
        {"localhost", false, {}, false},
        {"::1", false, {}, false},
        {"", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t address = 0;
        EXPECT_EQ(ReadIPv4Address(c.text, address), c.accepted);
        if (c.accepted) {
            // The address's bytes in memory, read from the lowest, must be the octets in written
            // order, that is network byte order on any host.
            const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4),
                      std::vector<uint8_t>(c.octets, c.octets + 4))
                << "network byte order";
        }
        // IsLoopbackAddress reads the text itself, and every refused text counts as no loopback.
        EXPECT_EQ(IsLoopbackAddress(c.text), c.loopback);
    }
}

// Sets (or, with NULL, removes) an environment variable; Windows' C library has _putenv_s only.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
    // With _putenv_s an empty value removes the variable.
    _putenv_s(name, value == nullptr ? "" : value);
#else
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
#endif
}

// The driver keeps operands in order among the options and stops at "--", also where
// POSIXLY_CORRECT would have getopt stop at the first operand.
TEST(CommandLine, KeepsOperandsInOrderAndStopsAtDashDash) {
    enum { FLAG, VALUE };
    // Each spec gives the id handed to the sink, the long and short names, and whether a value
    // follows.
    const OptionSpec options[] = {{FLAG, "flag", 'f', false}, {VALUE, "value", 'v', true}};
    for (bool posixlyCorrect : {false, true}) {
        SCOPED_TRACE(posixlyCorrect ? "POSIXLY_CORRECT" : "");
        if (posixlyCorrect) {
            // Set before the parse and removed at the end of each pass, so the second pass runs
            // with it and later tests without it.
            SetVariable("POSIXLY_CORRECT", "1");
        }
        std::vector<std::string> seen;
        // The sink records each option in order; value is read only for VALUE.
        auto sink = [&seen](int id, const char* value, std::string&) {
            seen.push_back(id == FLAG ? "flag" : std::string("value=") + value);
            return true;
        };
        std::vector<std::string> operands;
        std::string error;
        // Trace: "a" and "b" are operands between options, "-" alone is an operand, "-v2" carries
        // its value, and after "--" even "-f" is an operand.
        EXPECT_TRUE(ParseCommandLine({"a", "-f", "b", "--value", "1", "-", "-v2", "--", "-f", "c"},
                                     options, sink, operands, error))
            << error;
        EXPECT_EQ(seen, (std::vector<std::string>{"flag", "value=1", "value=2"}));
        EXPECT_EQ(operands, (std::vector<std::string>{"a", "b", "-", "-f", "c"}));
        SetVariable("POSIXLY_CORRECT", nullptr);
    }
}

TEST(CommandLine, ARefusedValueStopsTheParseWithTheSinksReason) {
    enum { COUNT };
    const OptionSpec options[] = {{COUNT, "count", 'c', true}};
    int calls = 0;
    auto sink = [&calls](int, const char* value, std::string& why) {
        ++calls;
        if (std::string(value) == "bad") {
            why = "the reason";
            return false;
        }
        return true;
    };
    std::vector<std::string> operands;
    std::string error;
    // Trace: "-c 1" is taken (call 1) and "--count=bad" is refused (call 2). Nothing after it is
    // read, so "x" never becomes an operand.
    EXPECT_FALSE(ParseCommandLine({"-c", "1", "--count=bad", "-c", "2", "x"}, options, sink,
                                  operands, error));
    // The error names the value and the option as written, then gives the sink's reason.
    EXPECT_EQ(error, "invalid value 'bad' for --count: the reason");
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(operands.empty());
}

} // namespace
} // namespace orvdsc::test
