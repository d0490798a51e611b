/*
 * Fixes the engine's pseudo-random numbers and the table that turns a draw into a receive timeout.
 * The random state is per thread, so each test draws inside a new std::thread to start from the
 * initial state and compares the results with fixed lists. TimeoutForDraw is checked on its own
 * for every draw from 0 to 9 and for two intervals.
 */
#include "discovery/engine/EngineRandom.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orvdsc::test {
namespace {

// Every worker starts from the same state, so the pacing of a fresh thread is fixed.
TEST(EngineRandom, AFreshThreadDrawsTheKnownTimeOutSequence) {
    std::vector<uint32_t> draws;
    std::vector<uint32_t> timeouts;
    // Each sequence is drawn on its own new thread, so both start from the initial state instead
    // of the second one continuing the first.
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i) {
            timeouts.push_back(DrawReceiveTimeout(2));
        }
    });
    worker.join();
    std::thread other([&] {
        for (int i = 0; i < 10; ++i) {
            draws.push_back(RandomBelow(10));
        }
    });
    other.join();
    // The two lists agree with each timeout being a RandomBelow(10) draw taken through
    // TimeoutForDraw with interval 2: 0 gives 2, 5 gives 2, 1 gives 1, 8 gives 5.
    EXPECT_EQ(timeouts, (std::vector<uint32_t>{2, 2, 1, 5, 2, 1, 1, 5, 5, 4}));
    EXPECT_EQ(draws, (std::vector<uint32_t>{0, 5, 1, 8, 5, 4, 3, 8, 8, 7}));
}

TEST(EngineRandom, TheGeneratorIsTheClassicSequence) {
    std::vector<int> numbers;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            numbers.push_back(NextRandom());
        }
    });
    worker.join();
    EXPECT_EQ(numbers, (std::vector<int>{41, 18467, 6334}));
}

TEST(EngineRandom, TimeOutTable) {
    // For w below 5 the wait is interval - w, but at least 1; from w = 5 it is interval + (w - 5).
    // For example, interval 10 with w = 3 gives 7, and with w = 8 gives 13.
    const uint32_t interval2[] = {2, 1, 1, 1, 1, 2, 3, 4, 5, 6};
    const uint32_t interval10[] = {10, 9, 8, 7, 6, 10, 11, 12, 13, 14};
    for (uint32_t w = 0; w < 10; ++w) {
        EXPECT_EQ(TimeoutForDraw(w, 2), interval2[w]) << w;
        EXPECT_EQ(TimeoutForDraw(w, 10), interval10[w]) << w;
    }
    // An interval of 0 never gives a zero wait below w = 5.
    EXPECT_EQ(TimeoutForDraw(0, 0), 1u);
    EXPECT_EQ(TimeoutForDraw(5, 0), 0u);
}

TEST(EngineRandom, RandomBelowStaysBelowN) {
    // Draws many values on one fresh thread, so the bound is checked far past the start of the
    // sequence.
    std::thread worker([] {
        for (int i = 0; i < 100000; ++i) {
            EXPECT_LT(RandomBelow(10), 10u);
        }
    });
    worker.join();
}

} // namespace
} // namespace orvdsc::test
