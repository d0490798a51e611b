/*
 * These tests cover joining and copying strings, slash and blank tests, single-Write output, and
 * reallocation that releases its block on failure. They also cover the MemFailAfter hook these
 * helpers allocate through. MemFailAfter(n) lets n allocations succeed and then fails MemAlloc and
 * MemRealloc until it is called with -1. Every test that switches the hook on switches it off
 * again before its checks.
 */
#include "text/StringUtil.h"

#include "text/MemFailure.h"
#include "text/Memory.h"
#include "text/RecordingSink.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvdsc::test {
namespace {

TEST(JoinStrings, ConcatenatesUpToTheSentinel) {
    CString joined(JoinStrings("ab", "", "cd", nullptr));
    ASSERT_TRUE(joined);
    EXPECT_STREQ(joined.get(), "abcd");
    // A first argument of NULL ends the list at once; the second NULL only satisfies the
    // compiler's sentinel check.
    CString empty(JoinStrings(nullptr, nullptr));
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty.get(), "");
    CString copy(DupString("xyz"));
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy.get(), "xyz");
}

TEST(JoinStrings, ReportsOutOfMemoryAsNull) {
    // With no successful allocation allowed, both JoinStrings and DupString must report failure as
    // NULL.
    MemFailAfter(0);
    char* joined = JoinStrings("a", "b", nullptr);
    char* copy = DupString("a");
    MemFailAfter(-1);
    EXPECT_EQ(joined, nullptr);
    EXPECT_EQ(copy, nullptr);
}

TEST(StringTests, EndsWithSlashAndIsBlank) {
    // The empty text has no trailing slash but counts as blank. The byte 0xA0 is not white space
    // in the "C" locale.
    EXPECT_FALSE(EndsWithSlash(""));
    EXPECT_TRUE(EndsWithSlash("/"));
    EXPECT_TRUE(EndsWithSlash("a/b/"));
    EXPECT_FALSE(EndsWithSlash("a/b"));
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank(" "));
    EXPECT_TRUE(IsBlank("\t\n\v\f\r "));
    EXPECT_FALSE(IsBlank(" a "));
    EXPECT_FALSE(IsBlank("\xA0")) << "only the \"C\" locale's white space";
}

TEST(WriteString, IsOneWriteWithoutTheNul) {
    test::RecordingSink sink;
    EXPECT_EQ(WriteString(sink, "abc"), 0);
    // An empty string is still one Write, of length 0.
    EXPECT_EQ(WriteString(sink, ""), 0);
    ASSERT_EQ(sink.writes.size(), 2u);
    EXPECT_EQ(sink.writes[0], "abc");
    EXPECT_EQ(sink.writes[1], "");
    sink.failAt = 0;
    sink.failStatus = 3;
    EXPECT_EQ(WriteString(sink, "x"), 3);
}

TEST(ReallocOrFree, KeepsContentOnSuccessAndReleasesOnFailure) {
    auto* block = static_cast<char*>(MemAlloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abc", 4);
    // Growing the block from 4 to 64 bytes keeps its first four bytes, "abc".
    block = static_cast<char*>(ReallocOrFree(block, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    MemFailAfter(0);
    // On failure the old block is already gone; a leak here would show in the ASan build.
    EXPECT_EQ(ReallocOrFree(block, 128), nullptr);
    MemFailAfter(-1);
}

TEST(ReallocOrFree, ZeroSizeKeepsAUsableBlock) {
    void* block = MemAlloc(16);
    ASSERT_NE(block, nullptr);
    // A size of 0 still returns a block, and that block must be released with MemFree.
    block = ReallocOrFree(block, 0);
    EXPECT_NE(block, nullptr) << "NULL would mean the block was released";
    MemFree(block);
}

TEST(MemFailAfter, FailsAfterTheGivenCountUntilSwitchedOff) {
    // With one success allowed, the first MemAlloc succeeds. The second MemAlloc fails, and so
    // does MemRealloc of NULL, which counts as an allocation.
    MemFailAfter(1);
    void* first = MemAlloc(8);
    void* second = MemAlloc(8);
    void* third = MemRealloc(nullptr, 8);
    MemFailAfter(-1);
    void* fourth = MemAlloc(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    MemFree(first);
    MemFree(fourth);
}

} // namespace
} // namespace orvdsc::test
