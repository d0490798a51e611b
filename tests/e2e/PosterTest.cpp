/*
 * Tests the main-thread poster, which carries window messages from worker threads to a callback
 * run by the main loop. Each test builds a MainThreadPoster with a counting callback, posts from
 * threads, and then drives the loop with RunUntil or RunFor before checking what arrived. The
 * tests check three things: each thread's messages arrive in its own order, a post moves the
 * message's strings out only when it succeeds, and Close stops all delivery, including messages
 * already queued.
 */
#include "E2eSupport.h"
#include "discovery/client/gtk/MainThreadPoster.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

// The window's message queue: posts from worker threads reach the main loop in order, a post
// hands the strings over only when it succeeds, and after Close nothing is delivered any more.
namespace orvdsc::test {
namespace {

TEST(Poster, ManyThreadsDeliverEachThreadsMessagesInOrder) {
    std::map<std::string, std::vector<int>> seen;
    std::size_t delivered = 0;
    // Each message's Html is that message's index within its thread, so a thread's recorded values
    // should read 0, 1, ..., EACH-1.
    MainThreadPoster poster(nullptr, [&](WindowMessage&& message) {
        seen[message.ElementId()].push_back(std::stoi(message.Html()));
        ++delivered;
    });
    constexpr int THREADS = 4;
    constexpr int EACH = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t) {
        workers.emplace_back([&poster, t] {
            for (int i = 0; i < EACH; ++i) {
                WindowMessage message =
                    WindowMessage::EndpointAdded("worker" + std::to_string(t), std::to_string(i));
                ASSERT_TRUE(poster.Post(message));
                EXPECT_TRUE(message.LParam().empty()) << "a successful post takes the strings";
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // 4 threads of 2000 posts each make 8000 deliveries to wait for.
    ASSERT_TRUE(RunUntil([&] { return delivered == THREADS * EACH; }, 10000));
    // Only the order within each thread is checked, since the workers interleave freely.
    for (const auto& [sender, values] : seen) {
        ASSERT_EQ(values.size(), static_cast<std::size_t>(EACH)) << sender;
        for (int i = 0; i < EACH; ++i) {
            ASSERT_EQ(values[static_cast<std::size_t>(i)], i) << sender;
        }
    }
}

TEST(Poster, AfterCloseNothingIsDeliveredAndTheSenderKeepsItsStrings) {
    std::atomic<int> delivered{0};
    MainThreadPoster poster(nullptr, [&](WindowMessage&&) { ++delivered; });
    WindowMessage queued = WindowMessage::EndpointRemoved("ep_1");
    ASSERT_TRUE(poster.Post(queued));
    // The main loop has not run since the post, so the queued message is still waiting when Close
    // drops it.
    poster.Close();
    WindowMessage late = WindowMessage::EndpointChanged("ep_2", "<b>x</b>");
    EXPECT_FALSE(poster.Post(late));
    EXPECT_EQ(late.ElementId(), "ep_2");
    EXPECT_EQ(late.Html(), "<b>x</b>");
    RunFor(100);
    EXPECT_EQ(delivered.load(), 0) << "what was queued before Close is dropped";
}

TEST(Poster, CloseWhileWorkersPostIsSafe) {
    std::atomic<int> delivered{0};
    auto poster =
        std::make_unique<MainThreadPoster>(nullptr, [&](WindowMessage&&) { ++delivered; });
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                WindowMessage message = WindowMessage::EndpointAdded("ep", "html");
                if (!poster->Post(message)) {
                    ++refused;
                }
            }
        });
    }
    // The RunUntil result is ignored; after 5 seconds the test closes the poster anyway.
    RunUntil([&] { return delivered.load() > 1000; }, 5000);
    poster->Close();
    RunUntil([&] { return refused.load() > 100; }, 5000);
    stop = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Once the workers have joined, the count is sampled and the loop runs 50 ms more; any
    // delivery after Close would raise it.
    const int before = delivered.load();
    RunFor(50);
    EXPECT_EQ(delivered.load(), before);
    EXPECT_GT(refused.load(), 0);
}

} // namespace
} // namespace orvdsc::test
