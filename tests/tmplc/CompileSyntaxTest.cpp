/*
 * Compiles small sources and compares the output byte for byte with records written out by hand.
 * It then checks that lengths and the if-else kind move to their 32-bit forms exactly at the
 * 16-bit limit. Compile returns the bytes as a string so EXPECT_EQ and FirstDifference can show
 * them.
 */
#include "tools/tmplc/TemplateCompiler.h"

#include "tmplc/TmplcTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvdsc::test {

using namespace orvdsc::tmplc;
namespace {

std::string Compile(const std::string& source) {
    std::vector<uint8_t> compiled;
    CompileError error;
    if (!CompileTemplate(source, compiled, error)) {
        ADD_FAILURE() << "did not compile: " << error.message;
        // Empty on failure, which matches no expected output, since each ends in at least the
        // final end marker.
        return {};
    }
    return {compiled.begin(), compiled.end()};
}

struct SyntaxCase {
    const char* what;
    std::string source;
    std::string expected; // the compiled bytes
};

// Each source next to the records it must become, worked out by hand from the record layout.
TEST(CompileSyntax, EachFeatureBecomesItsRecords) {
    // Record length counts everything after the length field, including a body's end marker. For
    // {{#if t a=1}}b{{/if}} that is 81 t (2) + argument length (2) + a=1 (3) + text 01 01 00 b (4)
    // + end (1) = 12 = 0x0C. In if-else, T is the then-block's length: 01 01 00 a 00 is 5, so the
    // record is 2 + 2 + 5 + 5 = 14.
    const std::vector<SyntaxCase> cases = {
        {"empty source: only the final end marker", "", HexBytes("00")},
        {"text", "abc", HexBytes("01 03 00") + "abc" + HexBytes("00")},
        {"CR LF and tabs are kept", "a\r\n\tb", HexBytes("01 05 00") + "a\r\n\tb" + HexBytes("00")},
        {"substitution", "{{x}}", HexBytes("02 02 00 01") + "x" + HexBytes("00")},
        {"substitution with arguments, spaces inside the braces", "{{ x  a=1&b=%20 }}",
         HexBytes("02 0D 00 81") + "x" + HexBytes("09 00") + "a=1&b=%20" + HexBytes("00")},
        {"scope prefixes belong to the name", "{{^^attr-val name=d}}",
         HexBytes("02 13 00 8A") + "^^attr-val" + HexBytes("06 00") + "name=d" + HexBytes("00")},
        {"loop", "{{#loop l}}b{{/loop}}",
         HexBytes("03 07 00 01") + "l" + HexBytes("01 01 00") + "b" + HexBytes("00 00")},
        {"if without else", "{{#if t a=1}}b{{/if}}",
         HexBytes("04 0C 00 81") + "t" + HexBytes("03 00") + "a=1" + HexBytes("01 01 00") + "b" +
             HexBytes("00 00")},
        {"if with an empty body", "{{#if t}}{{/if t}}",
         HexBytes("04 03 00 01") + "t" + HexBytes("00 00")},
        {"if with else", "{{#if t}}a{{#else}}b{{/if}}",
         HexBytes("05 0E 00 01") + "t" + HexBytes("05 00 01 01 00") + "a" +
             HexBytes("00 01 01 00") + "b" + HexBytes("00 00")},
        {"empty then-part: T = 0 and no then-block", "{{#if t}}{{#else}}b{{/if}}",
         HexBytes("05 09 00 01") + "t" + HexBytes("00 00 01 01 00") + "b" + HexBytes("00 00")},
        {"empty else-part keeps its end marker", "{{#if t}}a{{#else}}{{/if}}",
         HexBytes("05 0A 00 01") + "t" + HexBytes("05 00 01 01 00") + "a" + HexBytes("00 00 00")},
        {"nested blocks", "{{#loop l}}{{#if t}}x{{/if}}{{/loop}}",
         HexBytes("03 0D 00 01") + "l" + HexBytes("04 07 00 01") + "t" + HexBytes("01 01 00") +
             "x" + HexBytes("00 00 00")},
        {"block tags keep the line feeds around them", "a\n{{#if t}}\nb\n{{/if}}\n",
         HexBytes("01 02 00") + "a\n" + HexBytes("04 09 00 01") + "t" + HexBytes("01 03 00") +
             "\nb\n" + HexBytes("00 01 01 00") + "\n" + HexBytes("00")},
        {"~}} drops exactly one line feed", "{{#if t ~}}\nb\n{{/if~}}\n\nc",
         HexBytes("04 08 00 01") + "t" + HexBytes("01 02 00") + "b\n" + HexBytes("00 01 02 00") +
             "\nc" + HexBytes("00")},
        {"~ }} after quoted text and comments drops a line feed too", "{{\"q\" ~ }}\n{{! c ~ }}\nc",
         HexBytes("01 02 00") + "qc" + HexBytes("00")},
        {"~}} drops a CR LF as one line feed", "{{x ~}}\r\nc",
         HexBytes("02 02 00 01") + "x" + HexBytes("01 01 00") + "c" + HexBytes("00")},
        {"comments vanish and the text around them joins", "a{{! x {{y\n z }}b",
         HexBytes("01 02 00") + "ab" + HexBytes("00")},
        {"quoted text writes braces and escapes, joined with its neighbours",
         "a{{\"{{\\n\\t\\\\\\\"\\x7f}}\"}}b",
         HexBytes("01 0B 00") + "a{{\n\t\\\"\x7f}}b" + HexBytes("00")},
        {"a lone brace and '}}' outside tags are text", "{a}}",
         HexBytes("01 04 00") + "{a}}" + HexBytes("00")},
    };
    for (const SyntaxCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string compiled = Compile(c.source);
        EXPECT_EQ(compiled, c.expected)
            << "first difference at offset " << FirstDifference(compiled, c.expected);
    }
}

// Lengths switch to 32 bits, and if-else to its long kind, exactly when 16 bits no longer hold.
TEST(CompileSyntax, LongLengthsOnlyWhereSixteenBitsOverflow) {
    // 65535 is the largest value a 16-bit field holds, so this text keeps the 3-byte header 01 FF
    // FF.
    std::string text65535(65535, 'a');
    std::string compiled = Compile(text65535);
    EXPECT_EQ(compiled.substr(0, 3), HexBytes("01 FF FF"));
    EXPECT_EQ(compiled.size(), 3 + 65535 + 1u);

    compiled = Compile(text65535 + "b");
    // The 0x80 bit on the kind selects a 4-byte little-endian length: 00 00 01 00 is 65536.
    EXPECT_EQ(compiled.substr(0, 5), HexBytes("81 00 00 01 00"));
    EXPECT_EQ(compiled.size(), 5 + 65536 + 1u);

    // The then-block (3 + 65529 + 1 bytes) still fits 16 bits, the record no longer does.
    compiled = Compile("{{#if t}}" + std::string(65529, 'a') + "{{#else}}{{/if}}");
    // The then-block is 3 + 65529 + 1 = 65533 = FD FF. The record is 2 + 2 + 65533 + 1 = 65538,
    // too long for 16 bits, so the kind becomes 0x85 with length 02 00 01 00.
    EXPECT_EQ(compiled.substr(0, 7), HexBytes("85 02 00 01 00 01") + "t");
    EXPECT_EQ(compiled.substr(7, 2), HexBytes("FD FF"));
    EXPECT_EQ(compiled.size(), 5 + 2 + 2 + 65533 + 1 + 1u);

    // One more byte and the then-length needs 32 bits: kind 6.
    compiled = Compile("{{#if t}}" + std::string(65533, 'a') + "{{#else}}b{{/if}}");
    // The text keeps a 16-bit header, making the then-block 3 + 65533 + 1 = 65537 = 01 00 01 00.
    // With a 4-byte T the record is 2 + 4 + 65537 + 5 = 65548 = 0C 00 01 00.
    EXPECT_EQ(compiled.substr(0, 7), HexBytes("86 0C 00 01 00 01") + "t");
    EXPECT_EQ(compiled.substr(7, 4), HexBytes("01 00 01 00"));
    // The last six bytes are the else-part's text record, its end marker and the template's final
    // end marker.
    EXPECT_EQ(compiled.substr(compiled.size() - 6), HexBytes("01 01 00") + "b" + HexBytes("00 00"));

    // A tag with the longest name and argument text: 1 + 126 + 2 + 65535 bytes of header.
    std::string name(126, 'n');
    std::string args = "a=" + std::string(65533, 'v');
    compiled = Compile("{{" + name + " " + args + "}}");
    // The length 80 00 01 00 is 65664 = 1 + 126 + 2 + 65535. The name byte FE is 0x80, meaning
    // arguments follow, plus the name length 126.
    EXPECT_EQ(compiled.substr(0, 6), HexBytes("82 80 00 01 00 FE"));
    // The 16-bit argument length sits behind the kind, the 4-byte length, the name byte and the
    // 126-byte name, at offset 6 + 126.
    EXPECT_EQ(compiled.substr(6 + 126, 2), HexBytes("FF FF"));
    EXPECT_EQ(compiled.size(), 5 + 65664 + 1u);
}

} // namespace
} // namespace orvdsc::test
