// The owning handle holder under the channel: every handle is closed exactly once.
#include "discovery/engine/UniqueHandle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace orvdsc::test {
namespace {

std::vector<int> closed;

struct FakeTraits {
    using Native = int;
    static constexpr int Invalid() { return -1; }
    static void Close(int handle) { closed.push_back(handle); }
};
using FakeHandle = UniqueHandle<FakeTraits>;

TEST(UniqueHandle, ClosesEachHandleOnceThroughResetMoveAndDestruction) {
    closed.clear();
    {
        FakeHandle empty;
        EXPECT_FALSE(empty.IsValid());
        FakeHandle first(3);
        EXPECT_TRUE(first.IsValid());
        FakeHandle second(std::move(first));
        EXPECT_FALSE(first.IsValid()) << "a moved-from holder owns nothing";
        EXPECT_EQ(second.Get(), 3);
        second = FakeHandle(4); // closes 3, takes 4
        EXPECT_EQ(closed, std::vector<int>{3});
        second.Reset(5); // closes 4
        FakeHandle third(6);
        int released = third.Release(); // closed by nobody
        EXPECT_EQ(released, 6);
        EXPECT_FALSE(third.IsValid());
        FakeHandle& alias = second;
        second = std::move(alias); // a move onto itself keeps the handle
        EXPECT_EQ(second.Get(), 5);
    }
    EXPECT_EQ(closed, (std::vector<int>{3, 4, 5}));
}

} // namespace
} // namespace orvdsc::test
