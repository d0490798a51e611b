/*
 * Runs DumpTemplate over hand-made byte strings and over the fixture kBodyTemplate, checking
 * either the exact listing or the offset and message of the reported error. Two sweeps cut the
 * fixture at every length and overwrite every byte with chosen values, so the decoder meets short
 * and damaged data on each of its paths.
 */
#include "tools/tmplc/RecordDumper.h"

#include "fixtures/BodyTemplate.h"
#include "tmplc/TmplcTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orvdsc::test {

using namespace orvdsc::tmplc;
namespace {

// Views the string's bytes as unsigned bytes without copying, so the string must outlive the span.
std::span<const uint8_t> Span(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

TEST(Dump, ListsAlternativesLoopsLongLengthsAndTrailingBytes) {
    // Contains two if-else records (one with both parts, one with an empty argument list and T =
    // 0), a loop whose name keeps its '^', and a kind 0x81 text whose bytes the listing escapes.
    // The final end marker is followed by two unread bytes.
    const std::string data = HexBytes("05 0E 00 01") + "t" + HexBytes("05 00 01 01 00") + "a" +
                             HexBytes("00 01 01 00") + "b" + HexBytes("00") +
                             HexBytes("05 07 00 81") + "u" + HexBytes("00 00 00 00 00") +
                             HexBytes("03 04 00 02") + "^l" + HexBytes("00") +
                             HexBytes("81 02 00 00 00") + "\x01\xE9" + HexBytes("00 7F 7F");
    // An else row carries no bytes and sits where the else-part starts: 0x007 + T = 0x007 + 5 =
    // 0x00C for the first record.
    const std::string expected =
        R"(0x000  05 0E 00 01        if-else L=14 T=5 "t"
0x007  01 01 00             text L=1 "a"
0x00B  00                   end
0x00C                     else
0x00C  01 01 00             text L=1 "b"
0x010  00                   end
0x011  05 07 00 81        if-else L=7 T=0 "u" args ""
0x01A                     else
0x01A  00                   end
0x01B  03 04 00 02        loop L=4 "^l"
0x021  00                   end
0x022  81 02 00 00 00     text L=2 "\x01\xE9"
0x029  00                 end
0x02A                     (2 bytes behind the end marker are never read)
)";
    std::string listing;
    DumpError error;
    ASSERT_TRUE(DumpTemplate(Span(data), listing, error)) << error.message;
    EXPECT_EQ(listing, expected);
}

TEST(Dump, AcceptsWhatTheEvaluatorAccepts) {
    std::string listing;
    DumpError error;
    // An empty span is accepted, and the listing notes that the end marker is missing.
    EXPECT_TRUE(DumpTemplate({}, listing, error));
    EXPECT_EQ(listing, "0x000                     (end of data without an end marker)\n");

    // A substitution's length is not needed by the reader; the listing shows the real header.
    listing.clear();
    EXPECT_TRUE(DumpTemplate(Span(HexBytes("02 09 00 01") + "x" + HexBytes("00")), listing, error));
    // Decoding resumes right behind the real header, at 0x005 = 4 + the 1-byte name, not at 3 + L.
    EXPECT_EQ(listing, "0x000  02 09 00 01        tag L=9 \"x\" (the header is 2 bytes)\n"
                       "0x005  00                 end\n");
}

TEST(Dump, MalformedDataIsReportedAtItsOffset) {
    struct Case {
        const char* what;
        std::string data;
        size_t offset;
        std::string message;
    };
    // Each offset is where the fault is found. In 01 01 00 61 07 the text spans offsets 0 to 3, so
    // the unknown kind is at 4. A nested record is checked against its parent's end, 3 + 6 = 0x009
    // for the if at offset 0.
    const std::vector<Case> cases = {
        {"kind 0 that is not the end marker", HexBytes("10"), 0, "unknown record kind 0"},
        {"kind 7", HexBytes("01 01 00 61 07 00 00"), 4, "unknown record kind 7"},
        {"short length field", HexBytes("81 01 00"), 1, "the length field runs past"},
        {"text longer than the data", HexBytes("01 05 00 61"), 0,
         "record length 5 runs past the end of the data"},
        {"name length 127", HexBytes("02 80 00 7F") + std::string(127, 'n'), 3,
         "tag name length 127"},
        {"name past the data", HexBytes("02 03 00 05 61 62"), 3, "the tag name runs past"},
        {"argument length past the data", HexBytes("02 05 00 81 61 09 00 61"), 5,
         "argument length 9 runs past"},
        {"nested record longer than its parent", HexBytes("04 06 00 01 74 01 02 00 61 62 00"), 5,
         "record length 2 runs past the end of the enclosing record at 0x009"},
        {"end marker before the record ends", HexBytes("04 05 00 01 74 00 00 00 00"), 5,
         "closes the block before the end of the enclosing record at 0x008"},
        {"body without end marker", HexBytes("04 02 00 01 74 00"), 5, "no end marker"},
        {"header longer than its record", HexBytes("04 02 00 81 74 01 00 61 00"), 5,
         "the argument length runs past the end of its record"},
        {"then-length past the record", HexBytes("05 05 00 01 74 09 00 00"), 5,
         "then-length 9 runs past"},
        {"then-part ended early", HexBytes("05 07 00 01 74 02 00 00 00 00 00"), 7,
         "before the end of the then-part at 0x009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string listing;
        DumpError error;
        EXPECT_FALSE(DumpTemplate(Span(c.data), listing, error)) << listing;
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

// Every cut of the shipped template is decoded without reading past it: it is complete exactly
// when the cut falls between two top-level records, and malformed everywhere else.
TEST(Dump, EveryTruncationOfTheBodyIsCaught) {
    // These are the start offsets of the top-level records in the body listing, plus the full
    // length 0x1A2. Any other cut falls inside a header, a text or a nested block.
    const std::set<size_t> boundaries = {0,     0x04C, 0x056, 0x05B, 0x071, 0x099,
                                         0x11C, 0x134, 0x188, 0x1A1, 0x1A2};
    for (size_t size = 0; size <= sizeof kBodyTemplate; ++size) {
        std::string listing;
        DumpError error;
        bool ok = DumpTemplate({kBodyTemplate, size}, listing, error);
        EXPECT_EQ(ok, boundaries.count(size) == 1) << "cut at " << size << ": " << error.message;
    }
}

// Changed bytes anywhere in the template never make the decoder read outside the data (the
// sanitizer builds check the reads) and always end in a listing or an error.
TEST(Dump, CorruptedBytesNeverEscapeTheData) {
    for (size_t offset = 0; offset < sizeof kBodyTemplate; ++offset) {
        // The values include the end marker 0, kind 6, the rejected name length 0x7F, and bytes
        // with the 0x80 long-length bit set.
        for (uint8_t value : {0x00, 0x06, 0x7F, 0x80, 0x84, 0xFF}) {
            std::vector<uint8_t> data(kBodyTemplate, kBodyTemplate + sizeof kBodyTemplate);
            data[offset] = value;
            std::string listing;
            DumpError error;
            // A success needs no further check; a failure must point inside or at the end of the
            // data and carry a message.
            if (!DumpTemplate(data, listing, error)) {
                EXPECT_LE(error.offset, data.size());
                EXPECT_FALSE(error.message.empty());
            }
        }
    }
}

} // namespace
} // namespace orvdsc::test
