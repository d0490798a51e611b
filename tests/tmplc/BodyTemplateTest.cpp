/*
 * Checks the shipped body template three ways against the fixture bytes kBodyTemplate: the file
 * the build compiled, an in-process CompileTemplate of the same source, and the record listing
 * DumpTemplate prints for it. Both byte comparisons go through ExpectSameAsFixture, so each
 * reports the first differing offset.
 */
#include "tools/tmplc/RecordDumper.h"
#include "tools/tmplc/TemplateCompiler.h"

#include "fixtures/BodyTemplate.h"
#include "tmplc/TmplcTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvdsc::test {

using namespace orvdsc::tmplc;
namespace {

// Views the byte array as chars so it compares directly with std::string output; sizeof covers the
// whole array, 418 bytes.
std::string_view Fixture() {
    return {reinterpret_cast<const char*>(kBodyTemplate), sizeof kBodyTemplate};
}

void ExpectSameAsFixture(std::string_view compiled) {
    // Checked first and fatally: 418 is 0x1A2, one past the final end marker at 0x1A1 in the
    // listing below, and a wrong size ends the test with only the first differing offset.
    ASSERT_EQ(compiled.size(), 418u)
        << "first difference at offset " << FirstDifference(compiled, Fixture());
    EXPECT_EQ(compiled, Fixture())
        << "first difference at offset " << FirstDifference(compiled, Fixture());
}

// What the build embeds: the file compiled from resources/templates/body.tmpl at build time.
TEST(BodyTemplate, BuildOutputIsTheShippedTemplateByteForByte) {
    ExpectSameAsFixture(ReadFile(ORVDSC_BODY_TEMPLATE_FILE));
}

TEST(BodyTemplate, SourceCompilesInProcessToTheShippedTemplate) {
    std::vector<uint8_t> compiled;
    CompileError error;
    // ASSERT stops on a compile failure, so error.message is printed and a partial output is never
    // compared.
    ASSERT_TRUE(CompileTemplate(ReadFile(ORVDSC_BODY_TEMPLATE_SOURCE), compiled, error))
        << error.message;
    ExpectSameAsFixture({reinterpret_cast<const char*>(compiled.data()), compiled.size()});
}

// The record layout of the shipped template, one line per record: offsets, leading bytes,
// kinds, lengths, tags, arguments and texts as the layout documents them.
TEST(BodyTemplate, DumpListsTheDocumentedRecordLayout) {
    // Each row holds the offset, the header bytes and the decoded record, indented two spaces per
    // nesting level. The first text has length 0x0049 = 73 little-endian, so the next record
    // starts at 3 + 73 = 0x04C. In 02 13 00 86, the high bit of 0x86 means arguments follow a
    // 6-byte name, so L = 1 + 6 + 2 + 10 = 19.
    const std::string expected =
        R"(0x000  01 49 00           text L=73 "<table border=\"0\" width=\"100%\">\n <tr>\n  <td>\n   <h2><a href=\"orvdsc:open,"
0x04C  02 07 00 06        tag L=7 "ep-url"
0x056  01 02 00           text L=2 "\">"
0x05B  02 13 00 86        tag L=19 "ep-url" args "quote=html"
0x071  01 25 00           text L=37 "</a></h2>\n   <table class=\"epattrs\">\n"
0x099  04 80 00 8B        if L=128 "attr-exists" args "name=descr"
0x0B4  01 2E 00             text L=46 "\n    <tr>\n     <th>Description:</th>\n     <td>"
0x0E5  02 20 00 88          tag L=32 "attr-val" args "name=descr&quote=html"
0x108  01 10 00             text L=16 "</td>\n    </tr>\n"
0x11B  00                   end
0x11C  01 15 00           text L=21 "\n   </table>\n  </td>\n"
0x134  04 51 00 09        if L=81 "have-icon"
0x141  01 2C 00             text L=44 "\n  <td align=\"right\" valign=\"top\"><img src=\""
0x170  02 09 00 08          tag L=9 "icon-url"
0x17C  01 08 00             text L=8 "\"></td>\n"
0x187  00                   end
0x188  01 16 00           text L=22 "\n </tr>\n</table><hr>\n\n"
0x1A1  00                 end
)";
    std::string listing;
    DumpError error;
    ASSERT_TRUE(DumpTemplate(kBodyTemplate, listing, error)) << error.message;
    EXPECT_EQ(listing, expected);
}

} // namespace
} // namespace orvdsc::test
