/*
 * Checks ChildProcess and RunProcess against a helper program built next to the tests, whose first
 * argument picks what it does: echo its arguments, exit with a given status, flood both outputs,
 * hang after printing "ready", or report environment variables. Each test runs the helper through
 * RunProcess, which waits, reads both pipes to their end and kills at the deadline. Tests that
 * need finer control hold a ChildProcess directly and drive ReadLine, WaitForExit, Running and
 * Terminate in turn.
 */
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvdsc::test {
namespace {

// Prepends the helper's path, so the first of `arguments` selects the helper's mode.
std::vector<std::string> Child(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {ToolPath("orvdsc-test-child")};
    for (const std::string& argument : arguments) {
        command.push_back(argument);
    }
    return command;
}

// Arguments reach the child as they were given: on Windows through one command line, which
// must be quoted so that the child's runtime splits it into the same words again.
TEST(ChildProcess, ArgumentsArriveUnchanged) {
    // Each string is a separate quoting case: empty, embedded quotes, backslashes at the end or
    // before a quote, a UNC-like path with a space, a tab, and shell characters with %PATH%, which
    // must arrive literally.
    const std::vector<std::string> arguments = {
        "plain",
        "two words",
        "",
        "\"quoted\"",
        "in \"the\" middle",
        "trailing\\",
        "trailing \\",
        "back\\slash",
        "\\\\server\\share path",
        "escaped \\\"",
        "many\\\\\\\"quotes\"",
        "tab\there",
        "?*<>|&^%PATH%",
        "'single' quotes",
    };
    std::vector<std::string> command = {"args"};
    for (const std::string& argument : arguments) {
        command.push_back(argument);
    }
    ProcessResult result = RunProcess(Child(command));
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::string expected;
    for (const std::string& argument : arguments) {
        // Brackets per line make an empty argument visible as "[]" and show any argument split or
        // merged by a changed line count.
        expected += "[" + argument + "]\n";
    }
    EXPECT_EQ(result.out, expected);
}

TEST(ChildProcess, ExitStatusAndBothOutputsAreKeptApart) {
    // 255 is the highest exit status a process can report; the differing stderr text shows the
    // outputs are not mixed.
    for (const char* status : {"0", "3", "255"}) {
        ProcessResult result = RunProcess(Child({"exit", status}));
        EXPECT_EQ(result.exitStatus, std::atoi(status));
        EXPECT_EQ(result.out, "out\n");
        EXPECT_EQ(result.err, std::string("err ") + status + "\n");
    }
}

// Far more than a pipe holds, on both outputs at once: the child must never wait on a full pipe
// that the test does not read.
TEST(ChildProcess, MuchOutputOnBothPipesIsReadToTheEnd) {
    // A million bytes on each pipe would block a child whose other pipe goes unread; Wait pumps
    // both until they close before reaping.
    ProcessResult result = RunProcess(Child({"flood", "1000000"}));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.size(), 1000000u);
    EXPECT_EQ(result.err.size(), 1000000u);
}

TEST(ChildProcess, AChildThatNeverEndsIsKilledAtTheDeadline) {
    // The hang mode prints "ready" and never exits, so after 300 ms Wait kills it, giving -1,
    // while the line read before stays in the output.
    ProcessResult run = RunProcess(Child({"hang"}), std::chrono::milliseconds(300));
    EXPECT_EQ(run.exitStatus, -1);
    EXPECT_EQ(run.out, "ready\n");

    ChildProcess child(Child({"hang"}));
    ASSERT_TRUE(child.Started());
    std::string line;
    ASSERT_TRUE(child.ReadLine(line));
    EXPECT_EQ(line, "ready");
    // With output still open, ReadLine gives up at its 100 ms limit instead of blocking.
    EXPECT_FALSE(child.ReadLine(line, std::chrono::milliseconds(100)));
    EXPECT_FALSE(child.WaitForExit(std::chrono::milliseconds(100)));
    EXPECT_TRUE(child.Running());
    child.Terminate();
    ASSERT_TRUE(child.WaitForExit(std::chrono::seconds(10)));
    EXPECT_FALSE(child.Running());
    // Ended by Terminate rather than by a normal exit, so the status is -1.
    EXPECT_EQ(child.ExitStatus(), -1);

    // One left running is ended with its owner.
    ChildProcess abandoned(Child({"hang"}));
    // Reading "ready" shows the child is running, so the destructor must kill and reap it at the
    // end of the test.
    ASSERT_TRUE(abandoned.ReadLine(line));
}

TEST(ChildProcess, EnvironmentChangesApplyToTheChildOnly) {
#ifdef _WIN32
    // Set in the test's own environment so the child can inherit it.
    _putenv_s("ORVDSC_TEST_INHERITED", "from the test");
#else
    setenv("ORVDSC_TEST_INHERITED", "from the test", 1);
#endif
    const char* names[] = {"env", "ORVDSC_TEST_INHERITED", "ORVDSC_TEST_SET"};
    ProcessResult plain = RunProcess(Child({names[0], names[1], names[2]}));
    EXPECT_EQ(plain.out, "ORVDSC_TEST_INHERITED=from the test\nORVDSC_TEST_SET unset\n");
    ProcessOptions options;
    // std::nullopt removes the inherited variable from the child's environment; a value adds or
    // overrides one.
    options.environment = {{"ORVDSC_TEST_INHERITED", std::nullopt}, {"ORVDSC_TEST_SET", "a value"}};
    ProcessResult changed =
        RunProcess(Child({names[0], names[1], names[2]}), std::chrono::seconds(30), options);
    EXPECT_EQ(changed.out, "ORVDSC_TEST_INHERITED unset\nORVDSC_TEST_SET=a value\n");
}

TEST(ChildProcess, AProgramThatCannotStartSaysSo) {
    // The program does not exist, so Started is false, Wait returns -1 at once, and the start
    // failure naming the program is put into Errors.
    ChildProcess missing({ToolPath("orvdsc-no-such-program")});
    EXPECT_FALSE(missing.Started());
    EXPECT_EQ(missing.Wait(), -1);
    EXPECT_NE(missing.Errors().find("orvdsc-no-such-program"), std::string::npos);
}

} // namespace
} // namespace orvdsc::test
