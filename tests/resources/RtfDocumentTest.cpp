// The About text as an RTF document: paragraphs, the title, and every character that RTF or
// code page 1252 cannot take as it is.
#include "RtfDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace orvdsc::test {
namespace {

// The document's text after its header, without the closing brace.
std::string Body(const std::string& text) {
    const std::string document = RtfDocument(text);
    const std::string header = "\\fs16\r\n";
    const std::size_t start = document.find(header);
    EXPECT_NE(start, std::string::npos);
    EXPECT_EQ(document.substr(document.size() - 3), "}\r\n");
    return document.substr(start + header.size(), document.size() - 3 - start - header.size());
}

TEST(RtfDocument, IsAnAnsiDocumentOfCodePage1252) {
    const std::string document = RtfDocument("Title\n");
    EXPECT_EQ(document.substr(0, 23), "{\\rtf1\\ansi\\ansicpg1252");
}

TEST(RtfDocument, JoinsLinesIntoParagraphsAndEscapesWhatRtfReserves) {
    const struct {
        const char* text;
        const char* body;
    } cases[] = {
        {"Title\n", "{\\b\\fs20 Title}\\par\r\n"},
        {"Title\r\n\r\nOne line\r\nand the next.\r\n\r\n\r\nLast\r\n",
         "{\\b\\fs20 Title}\\par\\par\r\nOne line and the next.\\par\\par\r\nLast\\par\r\n"},
        {"T\n  \t \nbraces {x} and \\back\\slash\tand tab",
         "{\\b\\fs20 T}\\par\\par\r\nbraces \\{x\\} and \\\\back\\\\slash\\tab and tab\\par\r\n"},
        // Code page 1252: Latin-1 and the euro sign as bytes; other characters as Unicode
        // escapes (signed, a pair beyond the first plane); a broken sequence as U+FFFD.
        {"T\n\nGr\xC3\xBC\xC3\x9F"
         "e 5 \xE2\x82\xAC \xE2\x98\x83 \xF0\x9D\x84\x9E \xC3",
         "{\\b\\fs20 T}\\par\\par\r\nGr\\'fc\\'dfe 5 \\'80 \\u9731? \\u-10188?\\u-8930? "
         "\\u-3?\\par\r\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Body(c.text), c.body) << c.text;
    }
}

} // namespace
} // namespace orvdsc::test
