// The interface watch on Windows: the system's notices set an event that the batched intake
// waits on together with the socket and the stop signal. Wine (8.0) registers both kinds of
// notice but only ever gives the initial notice of the address registration, at once; the
// cases below rely on that notice alone, which real Windows gives as well.
#include "discovery/engine/InterfaceWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "discovery/engine/DatagramBatch.h"
#include "discovery/engine/DiscoveryDiagnosis.h"
#include "discovery/engine/SocketUtil.h"
#include "discovery/engine/UdpChannel.h"
#include "integration/LoopbackRig.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

const uint32_t LOOPBACK = AddressFromOctets(127, 0, 0, 1);

// A channel on loopback with a batch of the engine's size, a sender aimed at it, and a watch.
class WatchRig {
  public:
    WatchRig() {
        const char* const options[] = {"bind:127.0.0.1", nullptr};
        EXPECT_EQ(receiver.Open(receiverPort, options), ST_OK);
        EXPECT_EQ(sender.Open(senderPort, options), ST_OK);
        EXPECT_TRUE(batch.Allocate(DatagramBatch::MAX_COUNT, 1380));
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(sender.SendTo(bytes.data(), static_cast<uint32_t>(bytes.size()), LOOPBACK,
                                receiverPort),
                  ST_OK);
    }
    int Fill(uint32_t timeoutSeconds) {
        return receiver.ReceiveBatch(batch, timeoutSeconds, &watch);
    }
    // Waits (at most five seconds) for the notice that follows the opening of the watch; it
    // stays pending until the watch takes it.
    [[nodiscard]] bool NoticePending() {
        return Fill(5) == ST_OK && batch.filled == 0 && batch.watchReady;
    }

    uint16_t receiverPort = 0;
    uint16_t senderPort = 0;
    UdpChannel receiver;
    UdpChannel sender;
    DatagramBatch batch;
    InterfaceWatch watch;
};

TEST(InterfaceWatch, ANoticeEndsTheWaitUntilTakenAndADatagramComesFirst) {
    WatchRig rig;
    ASSERT_TRUE(rig.watch.Open());
    ASSERT_TRUE(rig.watch.IsOpen());
    // Queued before the first wait, the datagram is fetched whether or not the notice is in.
    rig.Send("first");
    ASSERT_EQ(rig.Fill(5), ST_OK);
    ASSERT_EQ(rig.batch.filled, 1u);
    EXPECT_FALSE(rig.batch.watchReady);
    EXPECT_EQ(std::string(rig.batch.Bytes(0), rig.batch.Entry(0).length), "first");

    ASSERT_TRUE(rig.NoticePending());
    // The wait does not take the notice: it ends the next wait as well.
    ASSERT_TRUE(rig.NoticePending());
    // With a notice pending, a datagram that arrives is still fetched before it.
    rig.Send("second");
    ASSERT_EQ(rig.Fill(5), ST_OK);
    EXPECT_EQ(rig.batch.filled, 1u);
    EXPECT_FALSE(rig.batch.watchReady);

    EXPECT_TRUE(rig.watch.TakeChanges());
    EXPECT_FALSE(rig.watch.TakeChanges());
    // Taken, the notice no longer ends a wait: this one runs to its time-out.
    EXPECT_EQ(rig.Fill(1), ST_NOT_WRITABLE);
    EXPECT_FALSE(rig.batch.watchReady);
}

TEST(InterfaceWatch, TheStopSignalWinsOverANoticeAndEndsAWaitThatIncludesTheWatch) {
    {
        SCOPED_TRACE("stop signal set while a notice is pending");
        WatchRig rig;
        ASSERT_TRUE(rig.watch.Open());
        ASSERT_TRUE(rig.NoticePending());
        rig.receiver.Wake();
        EXPECT_EQ(rig.Fill(5), ST_STOPPED);
        EXPECT_FALSE(rig.batch.watchReady);
        EXPECT_TRUE(rig.watch.TakeChanges()); // still there for the watch to take
    }
    {
        SCOPED_TRACE("woken from another thread while waiting with the watch");
        WatchRig rig;
        ASSERT_TRUE(rig.watch.Open());
        ASSERT_TRUE(rig.NoticePending());
        ASSERT_TRUE(rig.watch.TakeChanges());
        std::thread waker([&] { rig.receiver.Wake(); });
        EXPECT_EQ(rig.Fill(5), ST_STOPPED);
        waker.join();
    }
}

TEST(InterfaceWatch, AClosedWatchIsLeftOutOfTheWait) {
    WatchRig rig;
    ASSERT_TRUE(rig.watch.Open());
    ASSERT_TRUE(rig.NoticePending());
    rig.watch.Close();
    EXPECT_FALSE(rig.watch.IsOpen());
    EXPECT_FALSE(rig.watch.TakeChanges());
    // Neither the pending notice nor a closed event ends the wait.
    EXPECT_EQ(rig.Fill(1), ST_NOT_WRITABLE);
    EXPECT_FALSE(rig.batch.watchReady);
    // Opened again, it registers anew and gives its notice again.
    ASSERT_TRUE(rig.watch.Open());
    EXPECT_TRUE(rig.NoticePending());
}

// Closing cancels the registrations while their notices may still be on the way (real Windows
// gives the initial one from a system thread): each watch is closed or destroyed right after it
// opened, on several threads at once.
TEST(InterfaceWatch, ClosingRightAfterOpeningIsClean) {
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 25;
    std::vector<int> opened(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&opened, t] {
            for (int round = 0; round < ROUNDS; ++round) {
                InterfaceWatch watch;
                if (!watch.Open()) {
                    continue;
                }
                ++opened[t];
                if (round % 2 == 0) {
                    watch.Close(); // else the destructor closes it
                    static_cast<void>(watch.TakeChanges());
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(opened[t], ROUNDS) << "thread " << t;
    }
}

// The engine opens the watch, says so in its diagnosis, and the listing that the first notice
// brings leaves discovery as it was.
TEST(InterfaceWatch, TheEngineFollowsInterfacesThroughTheWatchAndStillFindsADevice) {
    ResponderThread device({"port=8080&descr=Lab%20printer"});
    ASSERT_EQ(device.openStatus, ST_OK);
    LoopbackConfig loopback(device.responder.QueryPort());
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    EXPECT_TRUE(engine.discoverer.WaitUntil([](const std::vector<EngineEvent>& events) {
        return HasAdded(events, "http://127.0.0.1:8080/");
    }));
    EXPECT_TRUE(engine.discoverer.Diagnosis().followsInterfaces);
    engine.Stop();
}

} // namespace
} // namespace orvdsc::test
