/*
 * Runs the real orvdsc-tmplc binary through RunTool, each test in its own TempDir, and checks the
 * exit status, standard output, standard error and the files left behind. A compile must reproduce
 * the fixture bytes and leave one group-readable output. A bad source or bad usage must exit 2 and
 * leave earlier files as they were. Help, version and dump print their expected text.
 */
#include "Version.h"

#include "fixtures/BodyTemplate.h"
#include "tmplc/TmplcTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace orvdsc::test {

namespace {

std::string Fixture() {
    return {reinterpret_cast<const char*>(kBodyTemplate), sizeof kBodyTemplate};
}

TEST(TmplcTool, CompilesTheBodySourceAndLeavesOnlyTheOutput) {
    TempDir dir;
    std::string out = (dir.Path() / "body.tmplc").string();
    ToolResult result = RunTool({"compile", ORVDSC_BODY_TEMPLATE_SOURCE, "-o", out});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(out), Fixture());
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"body.tmplc"}));
    struct stat info {};
    // stat must succeed for the mode check below to mean anything.
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "output keeps the private mode of a temporary file";
}

// A bad source reports FILE:LINE:COLUMN, exits 2 and writes nothing: an output from an earlier
// run stays as it was and no temporary file is left behind.
TEST(TmplcTool, BadSourceReportsItsPlaceAndWritesNothing) {
    struct Case {
        std::string source;
        std::string message; // the start of the first line on stderr, behind the file name
    };
    const std::vector<Case> cases = {
        {"<p>\n  {{ep-url\n", ":2:3: error: unterminated tag"},
        {"{{#if a}}\n{{/frob}}", ":2:3: error: unknown block end '/frob'"},
        {"{{#if a}}\n {{/loop}}", ":2:2: error: '/loop' cannot end the '#if' block 'a'"},
        {"{{#loop a}}x", ":1:1: error: '#loop' block is never closed"},
        {"\n\n{{" + std::string(127, 'n') + "}}", ":3:3: error: tag name is 127 bytes long"},
        {"{{attr-val name=descr&quote}}", ":1:23: error: argument 'quote' has no '='"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 40));
        TempDir dir;
        std::string source = dir.WriteFile("bad.tmpl", c.source).string();
        // An earlier output that a failed compile must leave unchanged.
        std::string out = dir.WriteFile("out.tmplc", "earlier output").string();
        ToolResult result = RunTool({"compile", source, "-o", out});
        EXPECT_EQ(result.exitStatus, 2);
        // rfind(prefix, 0) == 0 is a starts-with test: stderr must begin with the source path
        // followed by ':LINE:COLUMN: error: ...'.
        EXPECT_EQ(result.err.rfind(source + c.message, 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadFile(out), "earlier output");
        // Only the two files written here may remain, so the tool left no temporary file.
        EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"bad.tmpl", "out.tmplc"}));
    }
}

TEST(TmplcTool, MismatchedEndAlsoNotesWhereTheBlockOpened) {
    TempDir dir;
    std::string source = dir.WriteFile("bad.tmpl", "{{#if a}}\n{{/loop}}").string();
    ToolResult result = RunTool({"compile", source, "-o", source + "c"});
    EXPECT_EQ(result.exitStatus, 2);
    // The error and the note each take a full line, and the note points at the '{{#if' that opened
    // the block, 1:1.
    EXPECT_EQ(result.err, source +
                              ":2:1: error: '/loop' cannot end the '#if' block 'a' that is "
                              "open here\n" +
                              source + ":1:1: note: '#if' opened here\n");
}

TEST(TmplcTool, BadUsageAndUnusableFilesExitWithTwo) {
    TempDir dir;
    std::string good = dir.WriteFile("good.tmpl", "x").string();
    std::string missing = (dir.Path() / "missing").string();
    // Covers missing, extra, repeated and unknown arguments, an unknown command, a missing source,
    // an output in a missing directory, and a directory given to dump.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob"},
        {"compile"},
        {"compile", good},
        {"compile", good, "-o"},
        {"compile", "-o", (dir.Path() / "o").string()},
        {"compile", good, good, "-o", (dir.Path() / "o").string()},
        {"compile", good, "-o", "a", "-o", "b"},
        {"compile", good, "--frob", "-o", (dir.Path() / "o").string()},
        {"dump"},
        {"dump", good, good},
        {"compile", missing, "-o", (dir.Path() / "o").string()},
        {"compile", good, "-o", (dir.Path() / "no-such-dir" / "o").string()},
        {"dump", missing},
        {"dump", dir.Path().string()},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string joined;
        for (const std::string& arg : args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        ToolResult result = RunTool(args);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.err.find("error: "), std::string::npos) << result.err;
    }
    // No failing run may create a file in the directory, not even the outputs named 'o'.
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"good.tmpl"}));
}

TEST(TmplcTool, HelpAndVersion) {
    ToolResult help = RunTool({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    // Only the start of the help text is checked.
    EXPECT_EQ(help.out.rfind("Usage: orvdsc-tmplc compile SOURCE -o OUTPUT\n", 0), 0u);
    ToolResult version = RunTool({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, std::string("orvdsc-tmplc ") + ORVDSC_VERSION + "\n");
}

TEST(TmplcTool, DumpListsAFileAndRejectsAMalformedOne) {
    TempDir dir;
    std::string body = dir.WriteFile("body.tmplc", Fixture()).string();
    ToolResult listed = RunTool({"dump", body});
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_EQ(listed.out.rfind("0x000  01 49 00           text L=73 \"<table border=", 0), 0u);
    EXPECT_NE(listed.out.find("\n0x1A1  00                 end\n"), std::string::npos);

    // The shipped template cut inside its first conditional.
    std::string cut = dir.WriteFile("cut.tmplc", Fixture().substr(0, 0xB0)).string();
    ToolResult malformed = RunTool({"dump", cut});
    EXPECT_EQ(malformed.exitStatus, 2);
    EXPECT_EQ(malformed.err, cut + ": error: malformed template at offset 0x099: record length "
                                   "128 runs past the end of the data\n");
    // The records before the faulty one are still printed on standard output.
    EXPECT_EQ(malformed.out.rfind("0x000  01 49 00", 0), 0u) << "records before the problem";
}

} // namespace
} // namespace orvdsc::test
