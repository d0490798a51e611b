/*
 * Checks OutputBuffer's growth rule, how Take hands over its text, and what happens when an
 * allocation fails. MemFailAfter(0) and MemFailAfter(-1) bracket the calls whose allocations are
 * made to fail.
 */
#include "template/OutputBuffer.h"

#include "text/Memory.h"
#include "text/Status.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <string>

namespace orvdsc::test {
namespace {

// The size of a heap block as the C library keeps it.
std::size_t BlockSize(void* block) {
#if defined(_WIN32)
    // The C library may report more than was requested, so callers can only bound this from above.
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}

// The first write makes a block of 0+10+513 = 523 bytes: 10 of text, the NUL and 512 spare. Writes
// of 500 and 11 use 511 of the spare and leave 1. A 1-byte write then regrows the block to
// 521+1+513 = 1035 bytes, again with 512 spare.
TEST(OutputBuffer, GrowsToLengthPlusWritePlus513) {
    OutputBuffer buffer;
    EXPECT_EQ(buffer.text(), nullptr);
    ASSERT_EQ(buffer.Write(10, "0123456789"), ST_OK);
    EXPECT_EQ(buffer.size(), 10u);
    EXPECT_EQ(buffer.room(), 512u) << "a 523-byte block: 10 of text, the NUL, 512 spare";
    const char* block = buffer.text();
    std::string more(500, 'x');
    ASSERT_EQ(buffer.Write(500, more.data()), ST_OK);
    ASSERT_EQ(buffer.Write(11, "abcdefghijk"), ST_OK);
    EXPECT_EQ(buffer.text(), block) << "511 bytes fit into the spare room without a resize";
    EXPECT_EQ(buffer.room(), 1u);
    ASSERT_EQ(buffer.Write(1, "!"), ST_OK) << "a write of exactly the spare resizes";
    EXPECT_EQ(buffer.size(), 522u);
    EXPECT_EQ(buffer.room(), 512u);
    EXPECT_EQ(std::string(buffer.text()), "0123456789" + more + "abcdefghijk!");
}

TEST(OutputBuffer, TakeHandsOverAnExactBlockAndEmpties) {
    OutputBuffer buffer;
    EXPECT_EQ(buffer.Take(), nullptr) << "nothing written, nothing to take";
    ASSERT_EQ(buffer.Write(3, "abc"), ST_OK);
    CString text(buffer.Take());
    ASSERT_TRUE(text);
    EXPECT_STREQ(text.get(), "abc");
    EXPECT_EQ(BlockSize(text.get()) < 32, true) << "shrunk to its text";
    EXPECT_EQ(buffer.text(), nullptr);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.room(), 0u);
    ASSERT_EQ(buffer.Write(0, nullptr), ST_OK);
    CString empty(buffer.Take());
    ASSERT_TRUE(empty) << "a write of 0 bytes still makes a text";
    EXPECT_STREQ(empty.get(), "");
}

// The 600-byte write exceeds the 512 spare, so the buffer has to grow. When that growth fails the
// old text is dropped as well, and the next write starts a fresh block that holds only ok.
TEST(OutputBuffer, FailedGrowthEmptiesTheBuffer) {
    OutputBuffer buffer;
    ASSERT_EQ(buffer.Write(3, "abc"), ST_OK);
    std::string big(600, 'y');
    MemFailAfter(0);
    int status = buffer.Write(600, big.data());
    MemFailAfter(-1);
    EXPECT_EQ(status, ST_NO_MEMORY);
    EXPECT_EQ(buffer.text(), nullptr);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.room(), 0u);
    ASSERT_EQ(buffer.Write(2, "ok"), ST_OK) << "usable again";
    EXPECT_STREQ(buffer.text(), "ok");
}

// Shrinking in Take may fail, but the unshrunk block is still returned and must be released with
// MemFree.
TEST(OutputBuffer, FailedShrinkInTakeStillHandsOverTheText) {
    OutputBuffer buffer;
    ASSERT_EQ(buffer.Write(3, "abc"), ST_OK);
    MemFailAfter(0);
    char* text = buffer.Take();
    MemFailAfter(-1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    MemFree(text);
}

} // namespace
} // namespace orvdsc::test
