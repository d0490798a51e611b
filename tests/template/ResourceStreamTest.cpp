/*
 * Tests ResourceStream, a read-only stream over a caller's byte array. Read clips to what is left,
 * and Seek accepts positions 0 through the length from each origin. CopyRangeTo writes a clipped
 * range to a sink without moving the position, and ReadExact treats a short read as malformed.
 */
#include "template/ResourceStream.h"

#include "text/RecordingSink.h"
#include "text/Status.h"

#include <gtest/gtest.h>

#include <string>

namespace orvdsc::test {
namespace {

// Ten digits, so each byte shows its own position in the output.
const char DATA[] = "0123456789";

uint32_t Position(ResourceStream& stream) {
    uint32_t position = 0;
    EXPECT_EQ(stream.Tell(position), ST_OK);
    return position;
}

// From position 6, a request for 10 bytes yields 4. At the end, a read succeeds with a count of 0.
TEST(ResourceStream, ReadDeliversWhatIsLeftThenNothing) {
    ResourceStream stream(DATA, 10);
    char buffer[16] = {};
    ASSERT_EQ(stream.Seek(6, OP_SEEK_START), ST_OK);
    uint32_t count = 10;
    EXPECT_EQ(stream.Read(buffer, count), ST_OK);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    count = 10;
    EXPECT_EQ(stream.Read(buffer, count), ST_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Position(stream), 10u);
}

TEST(ResourceStream, SeekAcceptsTheRangeUpToTheEndAndNothingElse) {
    struct Case {
        uint32_t from;
        int32_t offset;
        int origin;
        int status;
        uint32_t position; // after the seek
    };
    // From 3, an offset of -4 from the current position would reach -1 and is refused. Every
    // refused seek leaves the position at 3, and origins 3 and -1 are invalid.
    const Case cases[] = {
        {3, 0, OP_SEEK_END, ST_OK, 10},
        {3, 10, OP_SEEK_START, ST_OK, 10},
        {3, 11, OP_SEEK_START, ST_BAD_ARG, 3},
        {3, -1, OP_SEEK_START, ST_BAD_ARG, 3},
        {3, -3, OP_SEEK_CURRENT, ST_OK, 0},
        {3, -4, OP_SEEK_CURRENT, ST_BAD_ARG, 3},
        {3, 7, OP_SEEK_CURRENT, ST_OK, 10},
        {3, -10, OP_SEEK_END, ST_OK, 0},
        {3, 1, OP_SEEK_END, ST_BAD_ARG, 3},
        {3, 0, 3, ST_BAD_ARG, 3},
        {3, 0, -1, ST_BAD_ARG, 3},
    };
    for (const Case& c : cases) {
        ResourceStream stream(DATA, 10);
        ASSERT_EQ(stream.Seek(static_cast<int32_t>(c.from), OP_SEEK_START), ST_OK);
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.status)
            << "offset " << c.offset << " origin " << c.origin;
        EXPECT_EQ(Position(stream), c.position) << "offset " << c.offset << " origin " << c.origin;
    }
}

TEST(ResourceStream, CopyRangeToIsOneWriteLimitedToTheData) {
    ResourceStream stream(DATA, 10);
    ASSERT_EQ(stream.Seek(2, OP_SEEK_START), ST_OK);
    test::RecordingSink sink;
    // Ranges are start and end positions clipped to the data: 1 to 4 gives 123 and 8 to 4000 gives
    // 89. The four calls leave three writes, one of them empty.
    EXPECT_EQ(stream.CopyRangeTo(sink, 1, 4), ST_OK);
    EXPECT_EQ(stream.CopyRangeTo(sink, 8, 4000), ST_OK);
    EXPECT_EQ(stream.CopyRangeTo(sink, 5, 5), ST_OK);
    EXPECT_EQ(stream.CopyRangeTo(sink, 12, 20), ST_OK);
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"123", "89", ""}));
    EXPECT_EQ(Position(stream), 2u) << "copying does not move the position";
    // The status of the sink's failing write is returned unchanged.
    sink.failAt = 0;
    sink.failStatus = 7;
    EXPECT_EQ(stream.CopyRangeTo(sink, 0, 1), 7);
}

TEST(ResourceStream, IsReadOnlyAndExposesItsBytes) {
    ResourceStream stream(DATA, 10);
    EXPECT_EQ(stream.Write(1, "x"), ST_NOT_WRITABLE);
    EXPECT_EQ(stream.Data(), reinterpret_cast<const uint8_t*>(DATA));
}

TEST(ReadExact, ShortDataIsMalformed) {
    ResourceStream stream(DATA, 10);
    char buffer[16];
    EXPECT_EQ(ReadExact(stream, buffer, 8), ST_OK);
    // After 8 bytes only 2 remain, so a request for 3 is malformed, while a zero-length request
    // still succeeds.
    EXPECT_EQ(ReadExact(stream, buffer, 3), ST_MALFORMED);
    EXPECT_EQ(ReadExact(stream, buffer, 0), ST_OK);
}

} // namespace
} // namespace orvdsc::test
