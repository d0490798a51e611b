/*
 * Feeds malformed sources to CompileTemplate and checks each failure three ways: the error offset,
 * which LocateOffset turns into a 1-based line and column, a fragment of the message, and an
 * output vector left exactly as it was. Block-pairing errors also carry a note offset for the
 * opening tag of the block involved. Nesting is checked right at its limit.
 */
#include "tools/tmplc/SourcePosition.h"
#include "tools/tmplc/TemplateCompiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvdsc::test {

using namespace orvdsc::tmplc;
namespace {

// line and column are 1-based as LocateOffset counts them; message need only appear somewhere
// inside error.message.
struct ErrorCase {
    std::string source;
    uint32_t line;
    uint32_t column;
    std::string message; // a part of the message that says what is wrong
};

void ExpectError(const ErrorCase& c) {
    // Long sources are cut to 60 characters in the trace, since some cases are about 65 kB.
    SCOPED_TRACE(c.source.size() > 60 ? c.source.substr(0, 60) + "..." : c.source);
    // A one-byte sentinel: the last check fails if a rejected compile cleared, resized or wrote
    // the vector.
    std::vector<uint8_t> compiled = {0xAA};
    CompileError error;
    ASSERT_FALSE(CompileTemplate(c.source, compiled, error));
    SourcePosition at = LocateOffset(c.source, error.offset);
    EXPECT_EQ(at.line, c.line);
    EXPECT_EQ(at.column, c.column);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    EXPECT_EQ(compiled, std::vector<uint8_t>{0xAA}) << "output touched on failure";
}

TEST(CompileErrors, LexicalErrorsPointAtTheirPlace) {
    // Columns point at the offending byte. In {{"a\qb"}} the backslash of the bad escape is the
    // fifth byte, so the column is 5. A tag cut by a line feed is reported at its opening braces.
    const std::vector<ErrorCase> cases = {
        {"ab\n  {{x", 2, 3, "unterminated tag"},
        {"{{x\n}}", 1, 1, "unterminated tag"},
        {"a {{! never closed\n", 1, 3, "unterminated comment"},
        {"{{\"ab}}", 1, 1, "unterminated quoted text"},
        {"{{\"a\\qb\"}}", 1, 5, "unknown escape '\\\\q'"},
        {"{{\"\\x4\"}}", 1, 4, "two hex digits"},
        {"{{\"\\x00\"}}", 1, 4, "NUL"},
        {"{{\"a\" x}}", 1, 7, "expected '}}'"},
        {std::string("ab\ncd\0e", 7), 2, 3, "NUL"},
        {"{{ ~ }}", 1, 1, "empty tag"},
        {"{{#for x}}", 1, 3, "unknown block tag '#for'"},
        {"{{/for}}", 1, 3, "unknown block end '/for'"},
        {"{{#if}}", 1, 1, "needs a tag name"},
        {"{{x a=1 b=2}}", 1, 9, "unexpected 'b=2'"},
        {"{{#else x}}", 1, 9, "takes no name"},
        {"{{/if x y}}", 1, 9, "at most the tag name"},
    };
    for (const ErrorCase& c : cases) {
        ExpectError(c);
    }
}

TEST(CompileErrors, NamesAndArgumentsAreChecked) {
    // Names may be 126 bytes and a leading '^' counts toward them, so '^' plus 126 bytes is
    // already 127. The last case has 'a=' plus 65534 bytes, which is 65536 argument bytes,
    // reported at column 5 where the arguments begin.
    const std::vector<ErrorCase> cases = {
        {"{{" + std::string(127, 'n') + "}}", 1, 3, "127 bytes long; the limit is 126"},
        {"{{^" + std::string(126, 'n') + "}}", 1, 3, "127 bytes long"},
        {"{{a^b}}", 1, 4, "'^' may only begin"},
        {"{{^^}}", 1, 3, "nothing behind its '^'"},
        {"{{a!b}}", 1, 4, "'!' is not allowed"},
        {"{{#if a<b}}{{/if}}", 1, 8, "'<' is not allowed"},
        {"{{x trim-rear}}", 1, 5, "'trim-rear' has no '='"},
        {"{{x a=1&&b=2}}", 1, 9, "empty argument"},
        {"{{x a=1&}}", 1, 9, "empty argument"},
        {"{{x =1}}", 1, 5, "no name before its '='"},
        {"{{x a=%4}}", 1, 7, "two hex digits"},
        {"{{x a=%zz}}", 1, 7, "two hex digits"},
        {"{{x a=%00}}", 1, 7, "%00"},
        {"{{x a=\x01}}", 1, 7, "control byte"},
        {"{{x a=" + std::string(65534, 'v') + "}}", 1, 5, "65536 bytes long; the limit is 65535"},
    };
    for (const ErrorCase& c : cases) {
        ExpectError(c);
    }
}

TEST(CompileErrors, BlockStructureErrorsNameTheOpeningBlock) {
    struct BlockCase {
        ErrorCase error;
        uint32_t noteLine;
        uint32_t noteColumn;
    };
    const std::vector<BlockCase> cases = {
        {{"{{#if x}}\n  {{/loop}}", 2, 3, "'/loop' cannot end the '#if' block 'x'"}, 1, 1},
        {{"{{#loop x}}{{/if}}", 1, 12, "'/if' cannot end the '#loop' block"}, 1, 1},
        {{"{{#if x}}\n{{/if y}}", 2, 7, "names 'y' but the open block is 'x'"}, 1, 1},
        {{"{{#if x}}\n{{#else}}\n{{#else}}", 3, 1, "second '#else'"}, 2, 1},
        {{" {{#loop x}}{{#else}}", 1, 13, "'#else' inside a '#loop'"}, 1, 2},
    };
    for (const BlockCase& c : cases) {
        ExpectError(c.error);
        CompileError error;
        std::vector<uint8_t> compiled;
        // ExpectError has already checked the main position; the case is compiled again here only
        // to reach noteOffset, which must point at the opening tag.
        ASSERT_FALSE(CompileTemplate(c.error.source, compiled, error));
        ASSERT_TRUE(error.hasNote);
        SourcePosition note = LocateOffset(c.error.source, error.noteOffset);
        EXPECT_EQ(note.line, c.noteLine);
        EXPECT_EQ(note.column, c.noteColumn);
    }

    const std::vector<ErrorCase> unpaired = {
        {"a\n{{/if}}", 2, 1, "'/if' without an open '#if'"},
        {"{{#else}}", 1, 1, "'#else' outside an '#if'"},
        {"x\n {{#if a}}{{#loop b}}{{/loop}}\nabc", 2, 2, "'#if' block is never closed"},
    };
    for (const ErrorCase& c : unpaired) {
        ExpectError(c);
    }
}

TEST(CompileErrors, NestingIsBoundedAtSixtyFourLevels) {
    auto nested = [](int depth) {
        std::string source;
        for (int i = 0; i < depth; ++i) {
            source += "{{#if t}}";
        }
        for (int i = 0; i < depth; ++i) {
            source += "{{/if}}";
        }
        return source;
    };
    std::vector<uint8_t> compiled;
    CompileError error;
    EXPECT_TRUE(CompileTemplate(nested(64), compiled, error)) << error.message;
    // Each '{{#if t}}' is 9 bytes, so the 65th opening starts at offset 64 * 9 = 576, which is
    // column 577 of the single line.
    ExpectError({nested(65), 1, 1 + 64 * 9, "deeper than 64"});
}

} // namespace
} // namespace orvdsc::test
