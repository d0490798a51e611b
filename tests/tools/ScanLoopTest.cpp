// The loop that the scanner's sources of other protocols run on: tasks posted from another
// thread (the engine's worker) run on the loop's thread, in the order posted, never on the
// posting thread, and the ones left when the loop ended run at the drain.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tools/scan/PlatformSources.h"

namespace orvdsc::test {
namespace {

TEST(ScanLoop, TasksFromAnotherThreadRunOnTheLoopInOrder) {
    if (PlatformSourceSet() == 0) {
        GTEST_SKIP() << "this build has no sources of other protocols, so no loop of theirs";
    }
    std::unique_ptr<ScanLoop> loop = MakeScanLoop(true);
    const std::thread::id loopThread = std::this_thread::get_id();
    constexpr int COUNT = 500;
    std::vector<int> order;
    std::atomic<int> elsewhere{0};
    auto task = [&](int number) {
        return [&, number] {
            if (std::this_thread::get_id() != loopThread) {
                ++elsewhere;
            }
            order.push_back(number);
            if (number == COUNT - 1) {
                loop->Quit();
            }
        };
    };
    // Posted while no thread iterates the loop: still not run on the posting thread.
    std::thread early([&] { loop->Post(task(0)); });
    early.join();
    EXPECT_TRUE(order.empty());
    std::thread worker([&] {
        for (int number = 1; number < COUNT; ++number) {
            loop->Post(task(number));
        }
    });
    loop->Run(30);
    worker.join();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(COUNT)) << "the loop timed out";
    for (int number = 0; number < COUNT; ++number) {
        EXPECT_EQ(order[number], number);
    }

    // What is posted after the loop ended runs at the drain, on the draining thread.
    std::thread late([&] {
        for (int number = COUNT; number < COUNT + 10; ++number) {
            loop->Post(task(number));
        }
    });
    late.join();
    EXPECT_EQ(order.size(), static_cast<std::size_t>(COUNT));
    loop->Drain();
    EXPECT_EQ(order.size(), static_cast<std::size_t>(COUNT + 10));
    EXPECT_EQ(order.back(), COUNT + 9);
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(ScanLoop, TheClockTicksAtOnceAndThenAtItsPace) {
    if (PlatformSourceSet() == 0) {
        GTEST_SKIP() << "this build has no sources of other protocols, so no loop of theirs";
    }
    std::unique_ptr<ScanLoop> loop = MakeScanLoop(true);
    int ticks = 0;
    ASSERT_TRUE(loop->StartClock(1, [&] {
        if (++ticks == 2) {
            loop->Quit();
        }
    }));
    loop->Run(30);
    EXPECT_EQ(ticks, 2);
}

} // namespace
} // namespace orvdsc::test
