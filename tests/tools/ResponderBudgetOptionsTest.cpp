// The responder's answer budgets on its command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/device/Responder.h"
#include "tools/responder/ResponderOptions.h"

namespace orvdsc::test {
namespace {

// With only a device, the config carries 16384 querier bytes, 65536 total bytes and 200 answers
// per second; each given value replaces just its own field.
TEST(ResponderBudgetOptions, DefaultsAndGivenBudgetsReachTheResponder) {
    const struct {
        std::vector<std::string> arguments;
        uint32_t querierBytes;
        uint32_t totalBytes;
        uint32_t answers;
    } cases[] = {
        {{"--device", "port=1"}, 16384, 65536, 200},
        {{"--device", "port=1", "--querier-budget", "4096", "--total-budget", "1000000000"},
         4096,
         1000000000,
         200},
        {{"--device", "port=1", "--rate", "7", "--querier-budget", "1"}, 1, 65536, 7},
        // Lifting a limit needs a responder that nobody outside this host can reach.
        {{"--device", "port=1", "--listen", "127.0.0.1", "--querier-budget", "0"}, 0, 65536, 200},
        {{"--device", "port=1", "--listen", "127.0.0.2", "--total-budget", "0"}, 16384, 0, 200},
    };
    for (const auto& c : cases) {
        ResponderOptions options;
        std::string error;
        ASSERT_TRUE(ParseResponderOptions(c.arguments, options, error)) << error;
        ResponderConfig config = options.MakeConfig();
        // The last argument labels a failing case.
        EXPECT_EQ(config.querierBytesPerSecond, c.querierBytes) << c.arguments.back();
        EXPECT_EQ(config.totalBytesPerSecond, c.totalBytes) << c.arguments.back();
        EXPECT_EQ(config.answersPerSecond, c.answers) << c.arguments.back();
    }
}

TEST(ResponderBudgetOptions, BadOrUnsafeBudgetsAreRefusedWithAMessage) {
    // Refused are a budget of 0 without --listen or with a listen address that is not loopback,
    // values above 1000000000, and values that are missing or not plain decimals. A --listen given
    // after the budget still counts, so the check comes after all options are read.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--device", "port=1", "--querier-budget", "0"}, "--querier-budget 0"},
        {{"--device", "port=1", "--total-budget", "0", "--listen", "0.0.0.0"}, "--total-budget 0"},
        {{"--device", "port=1", "--total-budget", "0", "--listen", "192.168.1.2"}, "loopback"},
        {{"--device", "port=1", "--querier-budget", "1000000001"}, "--querier-budget"},
        {{"--device", "port=1", "--total-budget", "-1"}, "--total-budget"},
        {{"--device", "port=1", "--total-budget", "16k"}, "--total-budget"},
        {{"--device", "port=1", "--querier-budget"}, "needs a value"},
    };
    for (const auto& c : cases) {
        ResponderOptions options;
        std::string error;
        EXPECT_FALSE(ParseResponderOptions(c.arguments, options, error)) << c.arguments.back();
        // Only a part of the message is required, so the wording around it may change.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
} // namespace orvdsc::test
