// What orvdsc-scan accepts and refuses on its command line: both spellings of long options,
// short forms, "--", and values that are not numbers or addresses, or do not fit.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/sources/ServiceSource.h"
#include "tools/HelpOptions.h"
#include "tools/scan/ScanOptions.h"

namespace orvdsc::test {
namespace {

// Joins the arguments with single spaces, for traces and inside Settings.
std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += (text.empty() ? "" : " ") + argument;
    }
    return text;
}

// Every setting of the options in one line, so that a case also shows what it left alone.
std::string Settings(const ScanOptions& o) {
    // optionsGiven is left out of this line and compared on its own after each parse.
    std::ostringstream text;
    text << "address=" << o.queryAddress << " ports=" << o.queryPort << "," << o.responsePort
         << " options=[" << Joined(o.socketOptions) << "] classes=[" << Joined(o.classes)
         << "] interval=" << o.queryInterval << " expiry=" << o.expirySeconds
         << " max=" << o.maxEndpoints << "," << o.maxEndpointsPerAddress
         << " timeout=" << o.timeoutSeconds << " sources=" << o.sources << "," << o.sourcesGiven
         << " interfaces=[" << Joined(o.interfaces) << "] list=" << o.list
         << " verbose=" << o.verbose << " json=" << o.json << " help=" << o.help
         << " version=" << o.version;
    return text.str();
}

TEST(ScanCommandLine, AcceptsEverySpellingOfEachOption) {
    // Each case lists arguments and a lambda that turns default options into the expected ones, so
    // untouched fields must keep their defaults. Numbers are read as decimal, so "-i 007" sets 7,
    // and "--interv=3" works because it is a prefix of one option only.
    const struct {
        std::vector<std::string> arguments;
        std::function<void(ScanOptions&)> expected; // applied to the defaults
    } cases[] = {
        {{"--interval", "3"}, [](ScanOptions& o) { o.queryInterval = 3; }},
        {{"--interval=3"}, [](ScanOptions& o) { o.queryInterval = 3; }},
        {{"-i", "3"}, [](ScanOptions& o) { o.queryInterval = 3; }},
        {{"-i3"}, [](ScanOptions& o) { o.queryInterval = 3; }},
        {{"--interv=3"}, [](ScanOptions& o) { o.queryInterval = 3; }}, // an unambiguous prefix
        {{"-i", "007"}, [](ScanOptions& o) { o.queryInterval = 7; }},  // decimal, not octal
        {{"-a", "127.0.0.1", "--query-address=10.1.2.3"},
         [](ScanOptions& o) { o.queryAddress = "10.1.2.3"; }},
        {{"-p", "0", "--response-port=65535"},
         [](ScanOptions& o) {
             // Ports of 0 and of 65535 are both taken.
             o.queryPort = 0;
             o.responsePort = 65535;
         }},
        {{"-r", "2000", "--query-port", "2001"},
         [](ScanOptions& o) {
             // Options may come in any order; -r sets the response port and --query-port sets the
             // query port.
             o.queryPort = 2001;
             o.responsePort = 2000;
         }},
        {{"-o", "bind:127.0.0.1", "--option=rcvbuf:65536"},
         [](ScanOptions& o) {
             // Socket options accumulate in order and also set optionsGiven.
             o.socketOptions = {"bind:127.0.0.1", "rcvbuf:65536"};
             o.optionsGiven = true;
         }},
        {{"-c", "printer", "--class=camera", "--class", "x=y"},
         [](ScanOptions& o) {
             // Classes accumulate, and a value such as "x=y" is kept as written.
             o.classes = {"printer", "camera", "x=y"};
         }},
        // A value is taken as it stands, even when it looks like an option.
        {{"-c", "--json"}, [](ScanOptions& o) { o.classes = {"--json"}; }},
        {{"-e", "0", "--expiry=4294967295"}, [](ScanOptions& o) { o.expirySeconds = 4294967295u; }},
        {{"--max-endpoints=1", "--max-per-address", "4294967295"},
         [](ScanOptions& o) {
             // Both limits take the full 32-bit range up to 4294967295.
             o.maxEndpoints = 1;
             o.maxEndpointsPerAddress = 4294967295u;
         }},
        {{"-t", "1.5"}, [](ScanOptions& o) { o.timeoutSeconds = 1.5; }},
        {{"--timeout=0"}, [](ScanOptions& o) { o.timeoutSeconds = 0; }},
        {{"--timeout", "1000000000"}, [](ScanOptions& o) { o.timeoutSeconds = 1e9; }},
        {{"-j"}, [](ScanOptions& o) { o.json = true; }},
        // The first --source replaces every source by the one named; more add to it.
        {{"--source", "ssdp"},
         [](ScanOptions& o) {
             // Each source is one bit from SourceBit, and sourcesGiven is set together with the
             // first one.
             o.sources = SourceBit(ServiceSource::Ssdp);
             o.sourcesGiven = true;
         }},
        {{"-s", "orvp", "--source=dns-sd", "-sorvp"},
         [](ScanOptions& o) {
             // Trace: orvp starts the set and dns-sd adds its bit. The second orvp, with its value
             // attached, ORs in a bit already present, so two bits remain.
             o.sources = SourceBit(ServiceSource::Orvp) | SourceBit(ServiceSource::DnsSd);
             o.sourcesGiven = true;
         }},
        {{"--interface", "eth0", "--interface=wlan0", "--interf", "tun 0"},
         [](ScanOptions& o) {
             // Interface names are kept as written, spaces included, and "--interf" is a prefix of
             // --interface only.
             o.interfaces = {"eth0", "wlan0", "tun 0"};
         }},
        {{"-lv"},
         [](ScanOptions& o) {
             // Flags without values may be bundled after one dash.
             o.list = true;
             o.verbose = true;
         }},
        {{"--list", "--verbose", "--json"},
         [](ScanOptions& o) {
             o.list = true;
             o.verbose = true;
             o.json = true;
         }},
        {{"-jh"},
         [](ScanOptions& o) {
             // Help among other flags still lets them be set.
             o.json = true;
             o.help = true;
         }},
        {{"-V"}, [](ScanOptions& o) { o.version = true; }},
        {{"--json", "--"}, [](ScanOptions& o) { o.json = true; }},
        {{}, [](ScanOptions&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        ScanOptions options;
        std::string error;
        // A refused case stops the test, since its comparison would mean nothing.
        ASSERT_TRUE(ParseScanOptions(c.arguments, options, error)) << error;
        ScanOptions expected;
        c.expected(expected);
        EXPECT_EQ(Settings(options), Settings(expected));
        // Checked separately, as Settings does not print it.
        EXPECT_EQ(options.optionsGiven, expected.optionsGiven);
    }
}

TEST(ScanCommandLine, RefusesWithAMessageThatNamesTheOption) {
    // Each case gives arguments and a part of the expected message, in which the option appears as
    // it was written.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-jx"}, "unknown option '-x'"},
        {{"--query=1.2.3.4"}, "ambiguous option '--query' (--query-address, --query-port)"},
        {{"--int=3"}, "ambiguous option '--int' (--interval, --interface)"},
        {{"--query-port"}, "--query-port needs a value"},
        {{"-p"}, "-p needs a value"},
        {{"--json=1"}, "--json takes no value"},
        {{"--help=no"}, "--help takes no value"},
        {{"--query-port", "65536"}, "invalid value '65536' for --query-port: at most 65535"},
        {{"-p", "-1"}, "invalid value '-1' for -p: not a decimal number"},
        {{"-p", "+1"}, "invalid value '+1' for -p: not a decimal number"},
        {{"-p", " 1"}, "invalid value ' 1' for -p: not a decimal number"},
        {{"-p", "0x10"}, "invalid value '0x10' for -p: not a decimal number"},
        {{"-p", ""}, "invalid value '' for -p: not a decimal number"},
        {{"--response-port=80a"}, "invalid value '80a' for --response-port: not a decimal"},
        {{"--max-endpoints", "4294967296"}, "for --max-endpoints: at most 4294967295"},
        {{"--expiry=99999999999999999999"}, "for --expiry: at most 4294967295"},
        {{"--max-endpoints", "0"}, "at least 1 device must fit in the list"},
        {{"--max-per-address=0"}, "at least 1 port per address must fit"},
        {{"-i", "0"}, "invalid value '0' for -i: queries are at least 1 second apart"},
        {{"--interval", "two"}, "invalid value 'two' for --interval: not a decimal number"},
        {{"-t", "-1"}, "invalid value '-1' for -t"},
        {{"-t", "1e3"}, "invalid value '1e3' for -t"},
        {{"-t", "1."}, "invalid value '1.' for -t"},
        {{"-t", ".5"}, "invalid value '.5' for -t"},
        {{"-t", "nan"}, "invalid value 'nan' for -t"},
        {{"--timeout=1000000000.5"}, "for --timeout: at most 1000000000"},
        {{"-a", "238.17.40"}, "invalid value '238.17.40' for -a: not an IPv4 address"},
        {{"-a", "1.2.3.256"}, "not an IPv4 address"},
        {{"-a", "010.0.0.1"}, "not an IPv4 address"}, // octal or decimal? Neither.
        {{"--query-address=localhost"}, "not an IPv4 address"},
        {{"--query-address", "1.2.3.4 "}, "not an IPv4 address"},
        {{"--query-address", "::1"}, "not an IPv4 address"},
        {{"--source", "mdns"}, "invalid value 'mdns' for --source: not a source (orvp, dns-sd"},
        {{"-s", "ORVP"}, "invalid value 'ORVP' for -s: not a source"},
        {{"-s", ""}, "invalid value '' for -s: not a source"},
        {{"--source"}, "--source needs a value"},
        {{"--interface="}, "invalid value '' for --interface: an interface name is needed"},
        {{"--list=yes"}, "--list takes no value"},
        {{"-vx"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--", "--json"}, "unexpected argument '--json'"},
    };
    // Notable cases: an unknown letter inside a bundle is named alone, "--bogus=1" is named
    // without its value, and source names must match in case. Zero for --max-endpoints,
    // --max-per-address or -i fails by its own rule rather than by range, and "--" turns "--json"
    // into an unexpected operand.
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        ScanOptions options;
        std::string error;
        EXPECT_FALSE(ParseScanOptions(c.arguments, options, error));
        // Only the named part must appear, so the message may say more around it.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The help text is the user's view of the parser: each short form it lists means its long form,
// and every option it lists is accepted with a value where it shows one.
TEST(ScanCommandLine, HelpListsWhatTheParserTakes) {
    // Exactly 17 options must be listed, so any change to the number of options in the help text
    // shows here.
    const std::vector<test::HelpOption> listed = test::OptionsInHelp(ScanUsage());
    EXPECT_EQ(listed.size(), 17u);
    for (const test::HelpOption& option : listed) {
        SCOPED_TRACE(option.longForm);
        std::vector<std::string> value;
        if (!option.placeholder.empty()) {
            // SampleValue maps the placeholder word to a value the parser accepts, such as 7 for
            // N.
            value.push_back(test::SampleValue(option.placeholder));
        }
        // Each option is parsed alone, since the scanner needs no option, as the empty case above
        // shows.
        std::vector<std::string> longForm = {option.longForm};
        longForm.insert(longForm.end(), value.begin(), value.end());
        ScanOptions byLongForm;
        std::string error;
        ASSERT_TRUE(ParseScanOptions(longForm, byLongForm, error)) << error;
        // Every listed option must change some setting from the defaults.
        EXPECT_NE(Settings(byLongForm), Settings(ScanOptions())) << "the option changes nothing";
        if (!option.shortForm.empty()) {
            std::vector<std::string> shortForm = {option.shortForm};
            shortForm.insert(shortForm.end(), value.begin(), value.end());
            ScanOptions byShortForm;
            ASSERT_TRUE(ParseScanOptions(shortForm, byShortForm, error)) << error;
            // A short form must give exactly the settings of its long form.
            EXPECT_EQ(Settings(byShortForm), Settings(byLongForm));
        }
    }
}

} // namespace
} // namespace orvdsc::test
