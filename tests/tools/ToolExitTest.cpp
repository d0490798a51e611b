// The three tools as built: a bad command line gets one message on stderr that names the option
// and exit status 2; help and version go to stdout with exit status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Version.h"
#include "support/ChildProcess.h"

namespace orvdsc::test {
namespace {

// Loopback settings in front of every command line: should a bad option ever be taken, the tool
// runs on loopback only, and briefly.
std::vector<std::string> Command(const std::string& tool, const std::vector<std::string>& extra) {
    // orvdsc-tmplc gets no prefix: only the scanner and the responder take these network flags.
    std::vector<std::string> argv = {ToolPath(tool.c_str())};
    if (tool == "orvdsc-scan") {
        // The short spellings of the loopback settings; the case's own arguments follow them, so
        // they are parsed last.
        argv.insert(argv.end(), {"-s", "orvp", "-a", "127.0.0.1", "-o", "bind:127.0.0.1", "-r", "0",
                                 "-t", "1"});
    } else if (tool == "orvdsc-responder") {
        argv.insert(argv.end(), {"-l", "127.0.0.1", "-n", "-p", "0"});
    }
    // Appended last, so a flag like --expiry or -d with no value ends the command line and is
    // reported as needing a value.
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

TEST(ToolExit, BadCommandLinesEndWithTwoAndAMessageNamingTheOption) {
    // Only the first stderr line is compared, so later lines such as usage hints may follow.
    const struct {
        const char* tool;
        std::vector<std::string> arguments;
        const char* message; // the first line on stderr
    } cases[] = {
        {"orvdsc-scan", {"--rate=5"}, "orvdsc-scan: unknown option '--rate'"},
        {"orvdsc-scan",
         {"-i", "0x3"},
         "orvdsc-scan: invalid value '0x3' for -i: not a decimal number"},
        {"orvdsc-scan",
         {"--query-port=99999999999"},
         "orvdsc-scan: invalid value '99999999999' for --query-port: at most 65535"},
        {"orvdsc-scan",
         {"--query-address", "1.2.3"},
         "orvdsc-scan: invalid value '1.2.3' for --query-address: not an IPv4 address (a.b.c.d)"},
        {"orvdsc-scan", {"--expiry"}, "orvdsc-scan: --expiry needs a value"},
        {"orvdsc-responder",
         {"-d", "port=1", "--rate=5x"},
         "orvdsc-responder: invalid value '5x' for --rate: not a decimal number"},
        {"orvdsc-responder",
         {"-d", "port=1", "-s", "192.168.1.1"},
         "orvdsc-responder: invalid value '192.168.1.1' for -s: a loopback address 127.x.x.x is "
         "needed"},
        {"orvdsc-responder", {"-d"}, "orvdsc-responder: -d needs a value"},
        {"orvdsc-responder",
         {"-d", "port=1", "--", "--rate"},
         "orvdsc-responder: unexpected argument '--rate'"},
        {"orvdsc-tmplc",
         {"compile", "x", "--output"},
         "orvdsc-tmplc: error: --output needs a value"},
        {"orvdsc-tmplc", {"dump", "-x"}, "orvdsc-tmplc: error: unknown option '-x'"},
    };
    // Cases cover numbers that are not decimal ("0x3"), a port above 65535, a malformed IPv4
    // address, a missing value, a responder source that is not loopback, and "--" ending the
    // options so "--rate" counts as a stray argument.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        ProcessResult result = RunProcess(Command(c.tool, c.arguments));
        EXPECT_EQ(result.exitStatus, 2);
        // With no newline find gives npos, and substr then takes all of stderr.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message) << result.err;
        // Errors never reach stdout.
        EXPECT_EQ(result.out, "");
    }
}

TEST(ToolExit, HelpAndVersionInBothSpellings) {
    for (const char* tool : {"orvdsc-scan", "orvdsc-responder", "orvdsc-tmplc"}) {
        SCOPED_TRACE(tool);
        for (const char* option : {"-V", "--version"}) {
            // The loopback prefix comes first, yet -V and -h still win and the tool ends at once.
            ProcessResult version = RunProcess(Command(tool, {option}));
            EXPECT_EQ(version.exitStatus, 0);
            // The version line is the tool name, one space, ORVDSC_VERSION and a newline.
            EXPECT_EQ(version.out, std::string(tool) + " " + ORVDSC_VERSION + "\n");
            EXPECT_EQ(version.err, "");
        }
        for (const char* option : {"-h", "--help"}) {
            ProcessResult help = RunProcess(Command(tool, {option}));
            EXPECT_EQ(help.exitStatus, 0);
            // Help must begin with "Usage: " and the tool name followed by a space.
            EXPECT_EQ(help.out.rfind(std::string("Usage: ") + tool + " ", 0), 0u) << help.out;
            EXPECT_EQ(help.err, "");
        }
    }
}

} // namespace
} // namespace orvdsc::test
