/*
 * Drives TemplateRun's evaluator over records built with the builder helpers, using
 * ScriptedHandler scopes that answer tags and record the names they were asked. A record is an op
 * byte, then a 16-bit length (32-bit when 0x80 is set), then its payload. A tag starts with a
 * name-length byte whose 0x80 bit announces an argument block. The tests fix the statuses for cut
 * or overlong records, the scope chain and carets, loop and conditional flow, lazy argument
 * parsing, the nesting limit and PushedScope's stacking.
 */
#include "template/TemplateRun.h"

#include "template/ResourceStream.h"
#include "template/TagResult.h"
#include "template/TemplateBuilder.h"
#include "template/TemplateHarness.h"
#include "text/MemFailure.h"
#include "text/Status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

// An empty input and a lone end marker both succeed with no output, and a long text record is read
// like a short one.
TEST(RunTemplate, EmptyTemplatesAndEndMarkers) {
    EXPECT_EQ(Evaluate("", {}).status, ST_OK);
    EXPECT_EQ(Evaluate(END, {}).status, ST_OK);
    Evaluation stops = Evaluate(Text("a") + END + Text("b"), {});
    EXPECT_EQ(stops.status, ST_OK);
    EXPECT_EQ(stops.sink.Text(), "a") << "an end marker at the top level ends the template";
    Evaluation longText = Evaluate(LongRecord(1, "xyz") + Text("!"), {});
    EXPECT_EQ(longText.status, ST_OK);
    EXPECT_EQ(longText.sink.writes, (Strings{"xyz", "!"}));
}

TEST(RunTemplate, MalformedAndOverlongRecords) {
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    // Across these cases, a fixed field that is cut short gives ST_MALFORMED, while a length that
    // fits but points past the data gives ST_BAD_ARG. Names longer than 126 are malformed, and an
    // all-ones 32-bit length is refused instead of wrapping.
    const Case cases[] = {
        {"kind 0 that is not the end marker", Record(0x10, ""), ST_MALFORMED},
        {"kind 7", Record(0x07, ""), ST_MALFORMED},
        {"kind 15 with a long length", LongRecord(0x0F, ""), ST_MALFORMED},
        {"cut length field", std::string("\x01\x05", 2), ST_MALFORMED},
        {"cut long length field", std::string("\x81\x05\x00\x00", 4), ST_MALFORMED},
        {"name length 127", Record(2, std::string(1, '\x7F') + std::string(127, 'n')),
         ST_MALFORMED},
        {"name length 127 with args", Record(2, std::string(1, '\xFF') + std::string(130, 'n')),
         ST_MALFORMED},
        {"cut name",
         Record(2, std::string("\x05"
                               "ab")),
         ST_MALFORMED},
        {"cut argument length",
         Record(2, std::string("\x81"
                               "a\x01")),
         ST_MALFORMED},
        {"argument block past the end",
         Record(2, std::string("\x81"
                               "a") +
                       Le16(9) + "ab"),
         ST_BAD_ARG},
        {"text past the end", Record(1, "abc").substr(0, 4), ST_BAD_ARG},
        {"skip past the end", Record(4, Header("f", nullptr) + "x").replace(1, 2, Le16(50)),
         ST_BAD_ARG},
        {"cut then-length", Record(5, Header("f", nullptr) + "\x01"), ST_MALFORMED},
        {"then-length past the end",
         Record(5, Header("f", nullptr) + Le16(60000)) + std::string(4, '\0'), ST_BAD_ARG},
        {"wrapping 32-bit length", LongRecord(4, Header("f", nullptr)).replace(1, 4, Le32(~0u)),
         ST_BAD_ARG},
    };
    // Test f answers false, so conditionals skip their bodies and the skip lengths themselves get
    // checked.
    ScriptedHandler handler;
    handler.Tests("f", TAG_FALSE);
    for (const Case& c : cases) {
        EXPECT_EQ(Evaluate(c.bytes, {&handler}).status, c.status) << c.what;
    }
}

TEST(RunTemplate, TextPastTheEndCopiesWhatThereIsBeforeFailing) {
    // Record(1, abcdef) is 9 bytes. Keeping 6 leaves the 3-byte header and abc, which are written
    // before the shortfall is reported.
    Evaluation result = Evaluate(Record(1, "abcdef").substr(0, 6), {});
    EXPECT_EQ(result.status, ST_BAD_ARG);
    EXPECT_EQ(result.sink.Text(), "abc");
}

TEST(RunTemplate, NameLengthLimitIs126) {
    std::string longName(126, 'n');
    ScriptedHandler handler;
    handler.Writes(longName, "ok");
    EXPECT_EQ(Evaluate(Sub(longName), {&handler}).sink.Text(), "ok");
    handler.Writes("", "empty");
    // 0x80 is a name length of 0 with the argument flag, followed by an argument block length of
    // 0.
    Evaluation emptyName = Evaluate(Record(2, std::string("\x80\x00\x00", 3)), {&handler});
    EXPECT_EQ(emptyName.status, ST_OK);
    EXPECT_EQ(emptyName.sink.Text(), "empty") << "0x80: an empty name with arguments";
}

TEST(RunTemplate, ResolvesThroughTheChainWithCaretsClimbing) {
    ScriptedHandler outer;
    ScriptedHandler inner;
    outer.Writes("attr-val", "outer");
    inner.Writes("ep-url", "inner");
    // Scopes are listed outermost first. Lookup starts at the last scope and climbs, and each
    // caret starts it one scope further out.
    Evaluation result =
        Evaluate(Sub("attr-val") + Sub("^attr-val") + Sub("ep-url"), {&outer, &inner});
    EXPECT_EQ(result.status, ST_OK);
    EXPECT_EQ(result.sink.Text(), "outerouterinner");
    EXPECT_EQ(inner.asked, (Strings{"sub:attr-val", "sub:ep-url"}))
        << "'^' starts one scope further out, so the inner scope never sees it";
    EXPECT_EQ(outer.asked, (Strings{"sub:attr-val", "sub:attr-val"}))
        << "handlers see the name without its carets";

    // Two carets climb past the outer scope, and an empty chain has no scope at all; both give
    // TAG_BAD_SCOPE.
    EXPECT_EQ(Evaluate(Sub("^^attr-val"), {&outer, &inner}).status, TAG_BAD_SCOPE);
    EXPECT_EQ(Evaluate(Sub("x"), {}).status, TAG_BAD_SCOPE);
    EXPECT_EQ(Evaluate(Text("t"), {}).sink.Text(), "t") << "text needs no scope";
    Evaluation unknown = Evaluate(Text("before") + Sub("nobody") + Text("after"), {&outer, &inner});
    EXPECT_EQ(unknown.status, TAG_UNKNOWN);
    EXPECT_EQ(unknown.sink.Text(), "before") << "output up to the failure stays";
}

TEST(RunTemplate, HandlerErrorsEndTheWholeEvaluation) {
    ScriptedHandler handler;
    handler.Tests("t", ST_BAD_ARG);
    handler.substitutes.emplace_back("mine", [](Tag&) { return 42; });
    // A test answering with an error status instead of true or false ends the whole run with that
    // status. A handler's own return, here 42, likewise becomes the run's status.
    EXPECT_EQ(Evaluate(If("t", nullptr, Text("x")) + Text("y"), {&handler}).status, ST_BAD_ARG);
    Evaluation own = Evaluate(Sub("mine") + Text("y"), {&handler});
    EXPECT_EQ(own.status, 42);
    EXPECT_EQ(own.sink.Text(), "");
}

TEST(RunTemplate, LoopsRunTheirBodyPerItemAndLeaveTheStreamBehind) {
    // For 0, 1 and 3 items, the body runs once per item and the stream ends up at the end of the
    // bytes, past the loop's end marker.
    for (int items : {0, 1, 3}) {
        ScriptedHandler handler;
        handler.Loops("each", items);
        handler.Writes("v", "v");
        std::string bytes =
            Text("[") + Loop("each", nullptr, Text("<") + Sub("v") + Text(">")) + Text("]");
        Evaluation result = Evaluate(bytes, {&handler});
        EXPECT_EQ(result.status, ST_OK);
        std::string body;
        for (int i = 0; i < items; ++i) {
            body += "<v>";
        }
        EXPECT_EQ(result.sink.Text(), "[" + body + "]") << items << " items";
        EXPECT_EQ(result.endPosition, bytes.size());
    }
}

TEST(RunTemplate, NestedLoopsAndFailingBodies) {
    ScriptedHandler handler;
    handler.Loops("outer", 2);
    handler.Loops("inner", 3);
    handler.Writes("v", "x");
    Evaluation nested =
        Evaluate(Loop("outer", nullptr, Text("(") + Loop("inner", nullptr, Sub("v")) + Text(")")),
                 {&handler});
    EXPECT_EQ(nested.status, ST_OK);
    EXPECT_EQ(nested.sink.Text(), "(xxx)(xxx)");

    handler.substitutes.emplace_back("fail", [](Tag&) { return ST_NOT_FOUND; });
    // The failure in the outer loop's first item stops the loop, so a appears only once.
    Evaluation failing = Evaluate(Loop("outer", nullptr, Text("a") + Sub("fail")), {&handler});
    EXPECT_EQ(failing.status, ST_NOT_FOUND);
    EXPECT_EQ(failing.sink.Text(), "a") << "the first failing body ends the loop";
}

TEST(RunTemplate, RunBodyOnATagThatIsNoLoopIsRefused) {
    ScriptedHandler handler;
    handler.substitutes.emplace_back("s", [](Tag& tag) { return tag.RunBody(); });
    // RunBody belongs to loop tags only, so a substitution that calls it gets ST_BAD_ARG.
    EXPECT_EQ(Evaluate(Sub("s"), {&handler}).status, ST_BAD_ARG);
}

TEST(RunTemplate, Conditionals) {
    struct Case {
        const char* what;
        std::string bytes;
        int answer;
        std::string output;
    };
    // A then-part of length 0 means nothing runs on true. Op 6 differs from op 5 only in carrying
    // the then-length in 32 bits, and endPosition checks that each branch leaves the stream after
    // the record.
    const Case cases[] = {
        {"if true", If("c", nullptr, Text("T")) + Text("."), TAG_TRUE, "T."},
        {"if false", If("c", nullptr, Text("T")) + Text("."), TAG_FALSE, "."},
        {"if-else true", IfElse("c", nullptr, Text("T"), Text("E")) + Text("."), TAG_TRUE, "T."},
        {"if-else false", IfElse("c", nullptr, Text("T"), Text("E")) + Text("."), TAG_FALSE, "E."},
        {"no then-part, true", IfElse("c", nullptr, "", Text("E")) + Text("."), TAG_TRUE, "."},
        {"no then-part, false", IfElse("c", nullptr, "", Text("E")) + Text("."), TAG_FALSE, "E."},
        {"long then-length, true", IfElse("c", nullptr, Text("T"), Text("E"), true) + Text("."),
         TAG_TRUE, "T."},
        {"long then-length, false", IfElse("c", nullptr, Text("T"), Text("E"), true) + Text("."),
         TAG_FALSE, "E."},
        {"empty else", IfElse("c", nullptr, Text("T"), "") + Text("."), TAG_FALSE, "."},
    };
    for (const Case& c : cases) {
        ScriptedHandler handler;
        handler.Tests("c", c.answer);
        Evaluation result = Evaluate(c.bytes, {&handler});
        EXPECT_EQ(result.status, ST_OK) << c.what;
        EXPECT_EQ(result.sink.Text(), c.output) << c.what;
        EXPECT_EQ(result.endPosition, c.bytes.size()) << c.what;
    }
}

TEST(RunTemplate, ArgumentsAreParsedOnDemandWithoutMovingTheStream) {
    ScriptedHandler handler;
    std::vector<std::string> seen;
    handler.substitutes.emplace_back("a", [&seen](Tag& tag) {
        // The stream is the template itself, so Arg must read the argument block and restore the
        // position, or the next record would be misread.
        TemplateStream& stream = *tag.run().stream;
        uint32_t before = 0;
        uint32_t after = 0;
        EXPECT_EQ(stream.Tell(before), ST_OK);
        const char* name = tag.Arg("name");
        const char* missing = tag.Arg("other");
        EXPECT_EQ(stream.Tell(after), ST_OK);
        seen.push_back(name != nullptr ? name : "<null>");
        seen.push_back(missing != nullptr ? missing : "<null>");
        EXPECT_EQ(before, after);
        return ST_OK;
    });
    // '+' decodes to a space and %21 to '!', the unwanted key z is ignored, and a tag without an
    // argument block gives null for every key.
    EXPECT_EQ(
        Evaluate(Text("x") + Sub("a", "name=a+b%21&z=") + Text("y") + Sub("a"), {&handler}).status,
        ST_OK);
    EXPECT_EQ(seen, (Strings{"a b!", "<null>", "<null>", "<null>"}));

    seen.clear();
    Evaluate(Sub("a", "quote=html&trim-rear"), {&handler});
    EXPECT_EQ(seen, (Strings{"<null>", "<null>"})) << "a malformed block gives no arguments";
}

TEST(RunTemplate, ArgumentReadFailingForMemoryIsRetried) {
    ScriptedHandler handler;
    std::vector<std::string> seen;
    // A lookup that fails for memory returns null but does not stick: the next call parses again
    // and finds v.
    handler.substitutes.emplace_back("a", [&seen](Tag& tag) {
        MemFailAfter(0);
        const char* first = tag.Arg("k");
        MemFailAfter(-1);
        const char* second = tag.Arg("k");
        seen.push_back(first != nullptr ? first : "<null>");
        seen.push_back(second != nullptr ? second : "<null>");
        return ST_OK;
    });
    EXPECT_EQ(Evaluate(Sub("a", "k=v"), {&handler}).status, ST_OK);
    EXPECT_EQ(seen, (Strings{"<null>", "v"}));
}

// Builds `levels` conditionals nested inside each other around one text record.
std::string Nested(int levels) {
    // Each level wraps the previous bytes in a long conditional on c, closed by its own end
    // marker.
    std::string bytes = Text("core");
    for (int i = 0; i < levels; ++i) {
        bytes = LongRecord(4, Header("c", nullptr) + bytes + END);
    }
    return bytes;
}

TEST(RunTemplate, NestingIsBoundedInsteadOfExhaustingTheStack) {
    ScriptedHandler handler;
    handler.Tests("c", TAG_TRUE);
    // OP_MAX_NESTING - 1 levels still run and print core, while one level more is refused as
    // malformed.
    Evaluation deep = Evaluate(Nested(static_cast<int>(OP_MAX_NESTING) - 1), {&handler});
    EXPECT_EQ(deep.status, ST_OK);
    EXPECT_EQ(deep.sink.Text(), "core");
    EXPECT_EQ(Evaluate(Nested(static_cast<int>(OP_MAX_NESTING)), {&handler}).status, ST_MALFORMED);
}

TEST(PushedScope, PopsInReverseOrder) {
    TemplateRun run;
    ScriptedHandler a;
    ScriptedHandler b;
    {
        // PushedScope links its handler in as run.top when constructed and unlinks it when
        // destroyed, so scopes nest with C++ blocks.
        PushedScope outer(run, a);
        {
            PushedScope inner(run, b);
            ASSERT_NE(run.top, nullptr);
            EXPECT_EQ(run.top->handler, &b);
            EXPECT_EQ(run.top->next->handler, &a);
        }
        EXPECT_EQ(run.top->handler, &a);
    }
    EXPECT_EQ(run.top, nullptr);
}

} // namespace
} // namespace orvdsc::test
