/*
 * FormatTo is tested by writing into a RecordingSink, which keeps each Write apart. Each literal
 * run and each argument is a separate Write, and the text behind the last directive always ends
 * the output as one more Write, even when it is empty. A failing Write stops the formatting, and
 * FormatTo returns that Write's status.
 */
#include "text/FormatTo.h"

#include "text/RecordingSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

using test::RecordingSink;
using Writes = std::vector<std::string>;

TEST(FormatTo, WritesEachRunAndArgumentSeparatelyAndEndsWithTheRest) {
    RecordingSink sink;
    // The output is "&", "a", "=", "b" and then the empty rest.
    EXPECT_EQ(FormatTo(sink, "&%s=%s", "a", "b"), 0);
    EXPECT_EQ(sink.writes, (Writes{"&", "a", "=", "b", ""}));
}

TEST(FormatTo, Numbers) {
    RecordingSink sink;
    // %t writes the argument as unsigned and %x as lower-case hex. INT_MIN is spelled -2147483647
    // - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(FormatTo(sink, "%d|%d|%t|%x|%x|%d", -5, 0, 4294967295u, 255u, 0u, -2147483647 - 1),
              0);
    EXPECT_EQ(sink.Text(), "-5|0|4294967295|ff|0|-2147483648");
}

TEST(FormatTo, FillPercentAndUnknownDirectives) {
    RecordingSink sink;
    // %z takes no argument, so "x" still belongs to the %s behind it.
    EXPECT_EQ(FormatTo(sink, "[%f][%f]%%%z%s%", 3u, '-', 0u, '*', "x"), 0);
    EXPECT_EQ(sink.writes, (Writes{"[", "-", "-", "-", "][", "]", "%", "x"}))
        << "one Write per fill byte; a trailing '%' ends the format and writes nothing";
}

TEST(FormatTo, QuotesOnlyWhenNeeded) {
    struct Case {
        const char* text;
        std::string expected;
    };
    // A space, a tab or a quote makes the text quoted, and inside the quotes a quote or a
    // backslash gets a backslash in front.
    const Case cases[] = {
        {"abc", "abc"},
        {"a\\b", "a\\b"}, // a backslash alone causes no quoting
        {"", ""},
        {"a b", "\"a b\""},
        {"a\t\\", "\"a\t\\\\\""},
        {"\"", "\"\\\"\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        EXPECT_EQ(FormatTo(sink, "%q", c.text), 0);
        EXPECT_EQ(sink.Text(), c.expected) << "text: " << c.text;
    }
    RecordingSink empty;
    EXPECT_EQ(FormatTo(empty, "%q", ""), 0);
    EXPECT_EQ(empty.writes, (Writes{"", ""})) << "the empty value, then the empty rest";
    RecordingSink pieces;
    EXPECT_EQ(FormatTo(pieces, "%q", "a\"b"), 0);
    EXPECT_EQ(pieces.writes, (Writes{"\"", "a", "\\\"", "b", "\"", ""}));
}

TEST(FormatTo, StopsAtTheFirstFailingWrite) {
    // The format makes five Writes: "a", "x", "b", "1" and the rest "c". Each of them is made to
    // fail in turn.
    for (int failAt = 0; failAt < 5; ++failAt) {
        RecordingSink sink;
        sink.failAt = failAt;
        sink.failStatus = 7;
        EXPECT_EQ(FormatTo(sink, "a%sb%dc", "x", 1), 7) << "failing write " << failAt;
        EXPECT_EQ(static_cast<int>(sink.writes.size()), failAt) << "nothing is written after it";
    }
    RecordingSink quoted;
    quoted.failAt = 2;
    quoted.failStatus = 3;
    // The opening quote and "a " get through, and the escaped quote is the Write that fails.
    EXPECT_EQ(FormatTo(quoted, "%q", "a \"b\""), 3);
    EXPECT_EQ(quoted.writes, (Writes{"\"", "a "}));
}

} // namespace
} // namespace orvdsc::test
