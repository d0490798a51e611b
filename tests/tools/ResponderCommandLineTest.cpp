// What orvdsc-responder accepts and refuses on its command line: both spellings of long options,
// short forms, "--", values that are not numbers or addresses or do not fit, and limits lifted
// where the responder can be reached from outside.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/HelpOptions.h"
#include "tools/responder/ResponderOptions.h"

namespace orvdsc::test {
namespace {

// Joins the arguments with single spaces; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += (text.empty() ? "" : " ") + argument;
    }
    return text;
}

// Every setting of the options in one line, so that a case also shows what it left alone.
std::string Settings(const ResponderOptions& o) {
    // Printing every field lets one string comparison cover the whole option set and show the
    // differing field on failure.
    std::ostringstream text;
    text << "devices=[" << Joined(o.devices) << "] generate=" << o.generate << ","
         << o.generatePortBase << " sources=[" << Joined(o.sources)
         << "] listen=" << o.listenAddress << " ports=" << o.queryPort << "," << o.responsePort
         << " group=" << o.group << " interface=" << o.interfaceAddress
         << " limits=" << o.answersPerSecond << "," << o.querierBytesPerSecond << ","
         << o.totalBytesPerSecond << " help=" << o.help << " version=" << o.version;
    return text.str();
}

TEST(ResponderCommandLine, AcceptsEverySpellingOfEachOption) {
    // Each case lists arguments and a lambda that turns default options into the expected ones, so
    // fields it does not touch must keep their defaults.
    const struct {
        std::vector<std::string> arguments;
        std::function<void(ResponderOptions&)> expected; // applied to the defaults
    } cases[] = {
        {{"-d", "port=1", "--rate=5"},
         [](ResponderOptions& o) {
             // A short option takes its value from the next argument, a long one from "=value".
             o.devices = {"port=1"};
             o.answersPerSecond = 5;
         }},
        {{"--device=port=1", "--rate", "5"},
         [](ResponderOptions& o) {
             o.devices = {"port=1"};
             o.answersPerSecond = 5;
         }},
        {{"-dport=1", "--device", "port=2"},
         [](ResponderOptions& o) {
             // A short option may carry its value in the same argument, and repeated devices are
             // kept in order.
             o.devices = {"port=1", "port=2"};
         }},
        {{"--dev", "port=1"}, [](ResponderOptions& o) { o.devices = {"port=1"}; }},
        {{"-nd", "port=1"},
         [](ResponderOptions& o) {
             // "-nd" bundles -n, which clears the group as --no-group does, with -d, which then
             // takes the next argument.
             o.devices = {"port=1"};
             o.group.clear();
         }},
        {{"-d", "port=1", "-p", "0", "-r", "65535"},
         [](ResponderOptions& o) {
             o.devices = {"port=1"};
             // Both ends of the port range, 0 and 65535, are taken.
             o.queryPort = 0;
             o.responsePort = 65535;
         }},
        {{"-d", "port=1", "--query-port=2000", "--response-port", "2001"},
         [](ResponderOptions& o) {
             o.devices = {"port=1"};
             o.queryPort = 2000;
             o.responsePort = 2001;
         }},
        {{"-d", "port=1", "-l", "127.0.0.1", "--no-group"},
         [](ResponderOptions& o) {
             o.devices = {"port=1"};
             o.listenAddress = "127.0.0.1";
             o.group.clear();
         }},
        {{"-d", "port=1", "-g", "239.1.2.3", "--interface=192.168.1.2"},
         [](ResponderOptions& o) {
             o.devices = {"port=1"};
             o.group = "239.1.2.3";
             o.interfaceAddress = "192.168.1.2";
         }},
        {{"-d", "port=1", "--group=239.1.2.3", "-i", "10.0.0.1"},
         [](ResponderOptions& o) {
             o.devices = {"port=1"};
             o.group = "239.1.2.3";
             o.interfaceAddress = "10.0.0.1";
         }},
        {{"-d", "port=1", "-s", "127.0.0.2", "--source=127.255.255.254"},
         [](ResponderOptions& o) {
             o.devices = {"port=1"};
             // Any 127.x.x.x address counts as loopback, and repeated sources accumulate in order.
             o.sources = {"127.0.0.2", "127.255.255.254"};
         }},
        {{"--generate=3", "--generate-port-base", "65533"},
         [](ResponderOptions& o) {
             // Generated devices need no --device; with base 65533 three of them are taken, while
             // --generate 70000 is refused below for running past 65535.
             o.generate = 3;
             o.generatePortBase = 65533;
         }},
        {{"-d", "port=1", "--querier-budget=1", "--total-budget", "1000000000"},
         [](ResponderOptions& o) {
             o.devices = {"port=1"};
             // The budgets take values from 1 up to 1000000000.
             o.querierBytesPerSecond = 1;
             o.totalBytesPerSecond = 1000000000;
         }},
        {{"-d", "port=1", "-l", "127.0.0.1", "--rate=0"},
         [](ResponderOptions& o) {
             o.devices = {"port=1"};
             // A rate of 0 lifts the limit and is taken here only because --listen names a
             // loopback address.
             o.listenAddress = "127.0.0.1";
             o.answersPerSecond = 0;
         }},
        // Help and version need no devices.
        {{"-h"}, [](ResponderOptions& o) { o.help = true; }},
        {{"--version"}, [](ResponderOptions& o) { o.version = true; }},
        {{"-d", "port=1", "--"}, [](ResponderOptions& o) { o.devices = {"port=1"}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        ResponderOptions options;
        std::string error;
        // A refused case stops the test, since its comparison would mean nothing.
        ASSERT_TRUE(ParseResponderOptions(c.arguments, options, error)) << error;
        ResponderOptions expected;
        // The expected options start from the defaults and get the case's changes.
        c.expected(expected);
        EXPECT_EQ(Settings(options), Settings(expected));
    }
}

TEST(ResponderCommandLine, RefusesWithAMessageThatNamesTheOption) {
    // Each case gives arguments and a part of the expected message; options are named as written,
    // so "-p" and "--rate" both appear as given.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{}, "no devices: give --device FIELDS or --generate N"},
        {{"-d"}, "-d needs a value"},
        {{"--device"}, "--device needs a value"},
        {{"-d", "port=1", "--rate"}, "--rate needs a value"},
        {{"-d", "port=1", "--bogus"}, "unknown option '--bogus'"},
        {{"-d", "port=1", "-q"}, "unknown option '-q'"},
        {{"-d", "port=1", "--gen", "3"},
         "ambiguous option '--gen' (--generate, --generate-port-base)"},
        {{"-d", "port=1", "--no-group=1"}, "--no-group takes no value"},
        {{"-d", "port=1", "--rate=-1"}, "invalid value '-1' for --rate: not a decimal number"},
        {{"-d", "port=1", "--rate=5/s"}, "invalid value '5/s' for --rate: not a decimal number"},
        {{"-d", "port=1", "--rate=1000000001"}, "for --rate: at most 1000000000"},
        {{"-d", "port=1", "--rate=99999999999"}, "for --rate: at most 1000000000"},
        {{"-d", "port=1", "--querier-budget", "0x100"}, "for --querier-budget: not a decimal"},
        {{"--generate", "1000001"}, "for --generate: at most 1000000"},
        {{"--generate", "70000"}, "the generated ports would run beyond 65535"},
        {{"-d", "port=1", "-p", "65536"}, "invalid value '65536' for -p: at most 65535"},
        {{"-d", "port=1", "--generate-port-base=-1"}, "for --generate-port-base: not a decimal"},
        {{"-d", "port=1", "-s", "10.0.0.1"},
         "invalid value '10.0.0.1' for -s: a loopback address 127.x.x.x is needed"},
        {{"-d", "port=1", "--source=127.0.0.256"}, "a loopback address 127.x.x.x is needed"},
        {{"-d", "port=1", "-l", "localhost"}, "invalid value 'localhost' for -l: not an IPv4"},
        {{"-d", "port=1", "--group=238.17.40"}, "for --group: not an IPv4 address"},
        {{"-d", "port=1", "-g", "238.017.40.9"}, "for -g: not an IPv4 address"},
        {{"-d", "port=1", "-i", "1.2.3.4.5"}, "for -i: not an IPv4 address"},
        {{"-d", "port=1", "--rate", "0"}, "--rate 0 (no limit) needs --listen with a loopback"},
        {{"-d", "port=1", "--total-budget=0", "-l", "0.0.0.0"}, "--total-budget 0 (no limit)"},
        {{"-d", "port=1", "stray"}, "unexpected argument 'stray'"},
        {{"-d", "port=1", "--", "-n"}, "unexpected argument '-n'"},
    };
    // Notable cases: no arguments at all fail for lack of devices, and a prefix matching two
    // options lists both. A leading zero in an address octet is refused, and "-n" after "--" is an
    // operand, which the responder refuses.
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        ResponderOptions options;
        std::string error;
        EXPECT_FALSE(ParseResponderOptions(c.arguments, options, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The help text is the user's view of the parser: each short form it lists means its long form,
// and every option it lists is accepted with a value where it shows one.
TEST(ResponderCommandLine, HelpListsWhatTheParserTakes) {
    // Exactly 15 options must be listed, so adding or dropping one from the help text changes this
    // count.
    const std::vector<test::HelpOption> listed = test::OptionsInHelp(ResponderUsage());
    EXPECT_EQ(listed.size(), 15u);
    for (const test::HelpOption& option : listed) {
        SCOPED_TRACE(option.longForm);
        // A device of its own, on loopback, so that every option can stand alone.
        const std::vector<std::string> base = {"--device", "port=9", "--listen", "127.0.0.2"};
        // Empty for a flag, or one sample value for an option with a placeholder, passed as its
        // own argument.
        std::vector<std::string> value;
        if (!option.placeholder.empty()) {
            value.push_back(test::SampleValue(option.placeholder));
        }
        std::vector<std::string> longForm = base;
        longForm.push_back(option.longForm);
        longForm.insert(longForm.end(), value.begin(), value.end());
        ResponderOptions byLongForm;
        ResponderOptions baseOnly;
        std::string error;
        ASSERT_TRUE(ParseResponderOptions(longForm, byLongForm, error)) << error;
        // The base alone is parsed again for each option to give the settings to compare with.
        ASSERT_TRUE(ParseResponderOptions(base, baseOnly, error)) << error;
        // Every listed option must change at least one setting.
        EXPECT_NE(Settings(byLongForm), Settings(baseOnly)) << "the option changes nothing";
        if (!option.shortForm.empty()) {
            std::vector<std::string> shortForm = base;
            shortForm.push_back(option.shortForm);
            shortForm.insert(shortForm.end(), value.begin(), value.end());
            ResponderOptions byShortForm;
            ASSERT_TRUE(ParseResponderOptions(shortForm, byShortForm, error)) << error;
            // A short form must give exactly the settings of its long form.
            EXPECT_EQ(Settings(byShortForm), Settings(byLongForm));
        }
    }
}

} // namespace
} // namespace orvdsc::test
