// What orvdsc-tmplc accepts and refuses on its command line: -o in both spellings and anywhere
// around the command, "--" before a file name that starts with '-', help and version.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Version.h"
#include "tools/HelpOptions.h"
#include "tools/tmplc/TmplcCommand.h"

namespace orvdsc::test {
namespace {

// No file of these names exists, so an accepted command line ends at the first file it
// touches, and the message shows which argument was taken for which file.
constexpr const char* MISSING = "/nonexistent-orvdsc-dir/";

struct TmplcRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool in process with its output and errors caught in strings; the views point into
// arguments, which outlives the call.
TmplcRun Tmplc(const std::vector<std::string>& arguments) {
    std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::ostringstream out;
    std::ostringstream err;
    TmplcRun run;
    run.status = tmplc::RunTmplc(views, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Joins the arguments with single spaces so that each trace shows the command line tried.
std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += (text.empty() ? "" : " ") + argument;
    }
    return text;
}

TEST(TmplcCommandLine, TakesTheOutputInEitherSpellingAndTheFileAfterDashDash) {
    const std::string source = std::string(MISSING) + "in.tmpl";
    const std::string output = std::string(MISSING) + "out.tmplc";
    const std::string readSource = source + ": error: cannot read the source";
    const struct {
        std::vector<std::string> arguments;
        std::string message; // the start of stderr
    } cases[] = {
        {{"compile", source, "-o", output}, readSource},
        {{"compile", source, "-o" + output}, readSource},
        {{"compile", source, "--output", output}, readSource},
        {{"compile", source, "--output=" + output}, readSource},
        {{"compile", source, "--out=" + output}, readSource},
        {{"-o", output, "compile", source}, readSource},
        {{"compile", "-o", output, source}, readSource},
        {{"compile", "-o", output, "--", "-in.tmpl"}, "-in.tmpl: error: cannot read the source"},
        {{"dump", source}, source + ": error: cannot read the file"},
        {{"dump", "--", "-x.tmplc"}, "-x.tmplc: error: cannot read the file"},
    };
    // Every form here is accepted, so each run fails only at reading the missing file, and the
    // start of the message shows which argument was taken as the file; rfind at position 0 checks
    // that err begins with it. After --, a name starting with '-' is taken as the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        TmplcRun run = Tmplc(c.arguments);
        EXPECT_EQ(run.status, tmplc::TMPLC_EXIT_FAILED);
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    }
}

TEST(TmplcCommandLine, HelpAndVersionInEitherSpellingAnywhere) {
    const std::string version = std::string("orvdsc-tmplc ") + ORVDSC_VERSION + "\n";
    const struct {
        std::vector<std::string> arguments;
        bool help;
    } cases[] = {
        {{"-h"}, true},          {{"--help"}, true}, {{"compile", "x", "--help"}, true},
        {{"frob", "-h"}, true},  {{"-V"}, false},    {{"--version"}, false},
        {{"dump", "-V"}, false},
    };
    // Help and version win wherever they stand, even after an unknown command or with no output
    // given, and write nothing to err.
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        TmplcRun run = Tmplc(c.arguments);
        EXPECT_EQ(run.status, tmplc::TMPLC_EXIT_OK);
        EXPECT_EQ(run.err, "");
        if (c.help) {
            // Only the usage line at the start of the help is checked.
            EXPECT_EQ(run.out.rfind("Usage: orvdsc-tmplc compile SOURCE -o OUTPUT\n", 0), 0u);
        } else {
            EXPECT_EQ(run.out, version);
        }
    }
}

TEST(TmplcCommandLine, RefusesWithAMessageThatNamesTheOption) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{}, "no command given; use 'compile' or 'dump'"},
        {{"frob"}, "unknown command 'frob'"},
        {{"compile", "x", "-o"}, "-o needs a value"},
        {{"compile", "x", "--output"}, "--output needs a value"},
        {{"compile", "x", "-o", "a", "--output=b"},
         "invalid value 'b' for --output: more than one output file"},
        {{"compile", "x", "--frob", "-o", "y"}, "unknown option '--frob'"},
        {{"compile", "x", "-q", "-o", "y"}, "unknown option '-q'"},
        {{"--help=1"}, "--help takes no value"},
        {{"compile", "x", "-o", ""}, "'compile' needs an output file"},
        {{"compile", "x", "-o", "y", "--", "-o"}, "'compile' takes one source file"},
        {{"compile", "-o", "y"}, "'compile' needs a source file"},
        {{"dump", "x", "-o", "y"}, "-o is for 'compile'"},
        {{"dump", "--", "-o", "x"}, "'dump' takes exactly one compiled template file"},
    };
    // Each refusal writes to err an error with the tool's prefix that names the problem, and
    // nothing to out; an empty -o value counts as no output file, and a -o after -- is taken as a
    // second source.
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        TmplcRun run = Tmplc(c.arguments);
        EXPECT_EQ(run.status, tmplc::TMPLC_EXIT_FAILED);
        EXPECT_EQ(run.err.rfind("orvdsc-tmplc: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(TmplcCommandLine, HelpListsWhatTheParserTakes) {
    TmplcRun help = Tmplc({"--help"});
    const std::vector<test::HelpOption> listed = test::OptionsInHelp(help.out);
    // The help must list three options, and each spelling of each, with a sample value where the
    // help shows a placeholder, must be taken by the parser instead of being refused as unknown.
    ASSERT_EQ(listed.size(), 3u);
    for (const test::HelpOption& option : listed) {
        SCOPED_TRACE(option.longForm);
        for (const std::string& form : {option.shortForm, option.longForm}) {
            std::vector<std::string> arguments = {form};
            if (!option.placeholder.empty()) {
                arguments.push_back(test::SampleValue(option.placeholder));
            }
            // Without a command, only help and version succeed; -o then finds no command.
            TmplcRun run = Tmplc(arguments);
            EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << run.err;
        }
    }
}

} // namespace
} // namespace orvdsc::test
