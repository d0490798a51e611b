// The interface watch on Windows: the system's notices set an event that the batched intake
// waits on together with the socket and the stop signal. Wine (8.0) accepts both registrations
// without giving a handle and then sends no notices after the initial one, so the watch does not
// open there; the cases of the wait therefore open the watch's event through a test peer, without
// registrations, and set it as a notice would. Only the last two cases use the system's own.
#include "discovery/engine/InterfaceWatch.h"

#include <gtest/gtest.h>
#include <winsock2.h>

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

// Reaches into the watch: an event like the one that Open makes, with no registrations behind
// it, and the notice that a callback of the system would give.
class InterfaceWatchTestPeer {
  public:
    [[nodiscard]] static bool OpenWithoutRegistrations(InterfaceWatch& watch) {
        watch.handle.Reset();
        watch.handle.event.Reset(WSACreateEvent());
        return watch.IsOpen();
    }
    // What the callbacks do, from whichever thread calls it.
    static void Notice(InterfaceWatch& watch) { ASSERT_TRUE(WSASetEvent(watch.handle.Get())); }
    static bool HoldsBothRegistrations(const InterfaceWatch& watch) {
        return watch.handle.interfaces.IsRegistered() && watch.handle.addresses.IsRegistered();
    }
    static bool HoldsAnyRegistration(const InterfaceWatch& watch) {
        return watch.handle.interfaces.IsRegistered() || watch.handle.addresses.IsRegistered();
    }
};

namespace {

using Peer = InterfaceWatchTestPeer;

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
    // Waits (at most five seconds) for a notice to end the wait with nothing received; it stays
    // pending until the watch takes it.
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

// Opens the rig's watch through the peer; false (with a failure) when the event cannot be made.
[[nodiscard]] bool OpenWatch(WatchRig& rig) {
    const bool opened = Peer::OpenWithoutRegistrations(rig.watch);
    EXPECT_TRUE(opened);
    return opened;
}

TEST(InterfaceWatch, ANoticeEndsTheWaitUntilTakenAndADatagramComesFirst) {
    WatchRig rig;
    ASSERT_TRUE(OpenWatch(rig));
    ASSERT_TRUE(rig.watch.IsOpen());
    // Queued before the first wait, the datagram is fetched although the notice is in as well.
    rig.Send("first");
    Peer::Notice(rig.watch);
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

    // A notice from another thread, as the system's callbacks give them, ends a wait under way.
    std::thread notifier([&] { Peer::Notice(rig.watch); });
    EXPECT_TRUE(rig.NoticePending());
    notifier.join();
    EXPECT_TRUE(rig.watch.TakeChanges());
}

TEST(InterfaceWatch, TheStopSignalWinsOverANoticeAndEndsAWaitThatIncludesTheWatch) {
    {
        SCOPED_TRACE("stop signal set while a notice is pending");
        WatchRig rig;
        ASSERT_TRUE(OpenWatch(rig));
        Peer::Notice(rig.watch);
        ASSERT_TRUE(rig.NoticePending());
        rig.receiver.Wake();
        EXPECT_EQ(rig.Fill(5), ST_STOPPED);
        EXPECT_FALSE(rig.batch.watchReady);
        EXPECT_TRUE(rig.watch.TakeChanges()); // still there for the watch to take
    }
    {
        SCOPED_TRACE("woken from another thread while waiting with the watch");
        WatchRig rig;
        ASSERT_TRUE(OpenWatch(rig));
        Peer::Notice(rig.watch);
        ASSERT_TRUE(rig.NoticePending());
        ASSERT_TRUE(rig.watch.TakeChanges());
        std::thread waker([&] { rig.receiver.Wake(); });
        EXPECT_EQ(rig.Fill(5), ST_STOPPED);
        waker.join();
    }
}

TEST(InterfaceWatch, AClosedWatchIsLeftOutOfTheWait) {
    WatchRig rig;
    ASSERT_TRUE(OpenWatch(rig));
    Peer::Notice(rig.watch);
    ASSERT_TRUE(rig.NoticePending());
    rig.watch.Close();
    EXPECT_FALSE(rig.watch.IsOpen());
    EXPECT_FALSE(rig.watch.TakeChanges());
    // Neither the pending notice nor a closed event ends the wait.
    EXPECT_EQ(rig.Fill(1), ST_NOT_WRITABLE);
    EXPECT_FALSE(rig.batch.watchReady);
    // Opened again, it has a new event: the notice of before is gone, a new one is waited for.
    ASSERT_TRUE(OpenWatch(rig));
    EXPECT_FALSE(rig.watch.TakeChanges());
    Peer::Notice(rig.watch);
    EXPECT_TRUE(rig.NoticePending());
}

// Closing cancels the registrations while their notices may still be on the way (real Windows
// gives the initial one from a system thread): each watch is closed or destroyed right after it
// opened, on several threads at once. Where the system gives no notices (Wine) every Open
// refuses, and the case only shows that the refusals agree and leave nothing behind.
TEST(InterfaceWatch, ClosingRightAfterOpeningIsClean) {
    bool systemGivesNotices = false;
    {
        InterfaceWatch probe;
        systemGivesNotices = probe.Open();
    }
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 25;
    std::vector<int> opened(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&opened, t] {
            for (int round = 0; round < ROUNDS; ++round) {
                InterfaceWatch watch;
                if (!watch.Open()) {
                    EXPECT_FALSE(watch.IsOpen());
                    EXPECT_FALSE(Peer::HoldsAnyRegistration(watch));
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
        EXPECT_EQ(opened[t], systemGivesNotices ? ROUNDS : 0) << "thread " << t;
    }
}

// Under this system the watch either holds both registrations, each with the system's handle,
// or refuses and stays closed (Wine, which gives no handles). The engine says in its diagnosis
// which of the two it is, and finds a device either way: without the watch it lists the
// interfaces again at every query round.
TEST(InterfaceWatch, TheWatchOpensOnlyWithRegistrationsAndTheEngineFindsADeviceEitherWay) {
    InterfaceWatch watch;
    const bool opened = watch.Open();
    if (opened) {
        SCOPED_TRACE("the system gives notices");
        EXPECT_TRUE(watch.IsOpen());
        EXPECT_TRUE(Peer::HoldsBothRegistrations(watch));
    } else {
        SCOPED_TRACE("the system gives no notices");
        EXPECT_FALSE(watch.IsOpen());
        EXPECT_FALSE(Peer::HoldsAnyRegistration(watch));
        EXPECT_FALSE(watch.TakeChanges());
    }
    watch.Close();

    ResponderThread device({"port=8080&descr=Lab%20printer"});
    ASSERT_EQ(device.openStatus, ST_OK);
    LoopbackConfig loopback(device.responder.QueryPort());
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    EXPECT_TRUE(engine.discoverer.WaitUntil([](const std::vector<EngineEvent>& events) {
        return HasAdded(events, "http://127.0.0.1:8080/");
    }));
    EXPECT_EQ(engine.discoverer.Diagnosis().followsInterfaces, opened);
    engine.Stop();
}

} // namespace
} // namespace orvdsc::test
