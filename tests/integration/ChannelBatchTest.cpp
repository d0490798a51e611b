// The channel's batched intake on real loopback sockets: datagrams fetched together and handed
// on in order, each with its arrival interface, unusable ones marked, the stop signal after what
// was queued, and (Linux) the count of datagrams dropped at a full buffer.
#include "discovery/engine/UdpChannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "discovery/engine/DatagramBatch.h"
#include "discovery/engine/SocketUtil.h"
#include "engine/LoopbackIndex.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

using Clock = std::chrono::steady_clock;
const uint32_t LOOPBACK = AddressFromOctets(127, 0, 0, 1);

struct Received {
    std::string bytes;
    bool unusable;
    uint32_t interfaceIndex;
};

// A receiving channel on loopback with a batch of the engine's size, and a sender aimed at it.
class BatchRig {
  public:
    explicit BatchRig(const char* receiverBuffer = nullptr) {
        std::vector<const char*> options = {"bind:127.0.0.1"};
        if (receiverBuffer != nullptr) {
            options.push_back(receiverBuffer);
        }
        options.push_back(nullptr);
        EXPECT_EQ(receiver.Open(receiverPort, options.data()), ST_OK);
        const char* const senderOptions[] = {"bind:127.0.0.1", nullptr};
        EXPECT_EQ(sender.Open(senderPort, senderOptions), ST_OK);
        EXPECT_TRUE(batch.Allocate(DatagramBatch::MAX_COUNT, 1380));
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(sender.SendTo(bytes.data(), static_cast<uint32_t>(bytes.size()), LOOPBACK,
                                receiverPort),
                  ST_OK);
    }
    // Fills the batch and takes every entry; returns the fill's status.
    int Fill(std::vector<Received>& got, uint32_t timeout = 5) {
        int status = receiver.ReceiveBatch(batch, timeout, nullptr);
        uint32_t slot = 0;
        while (status == ST_OK && batch.Take(slot)) {
            const BatchEntry& entry = batch.Entry(slot);
            if (!entry.unusable) {
                EXPECT_EQ(entry.source, LOOPBACK);
                EXPECT_EQ(entry.sourcePort, senderPort);
            }
            got.push_back(
                {entry.unusable ? std::string() : std::string(batch.Bytes(slot), entry.length),
                 entry.unusable, entry.interfaceIndex});
        }
        return status;
    }

    uint16_t receiverPort = 0;
    uint16_t senderPort = 0;
    UdpChannel receiver;
    UdpChannel sender;
    DatagramBatch batch;
};

TEST(ChannelBatch, QueuedDatagramsComeInOrderWithTheUnusableOnesMarked) {
    BatchRig rig;
#if defined(_WIN32)
    // Windows Sockets tells the interface but keeps no drop count: never both.
    EXPECT_EQ(rig.receiver.ReportArrivalAndOverflow(), ST_SYSTEM);
#else
    ASSERT_EQ(rig.receiver.ReportArrivalAndOverflow(), ST_OK);
#endif
    ASSERT_NE(test::LoopbackInterfaceIndex(), 0u);
    const std::vector<std::string> sent = {"first", "", std::string(1380, 'x'),
                                           std::string(1379, 'y'), "last"};
    for (const std::string& bytes : sent) {
        rig.Send(bytes);
    }
    std::vector<Received> got;
    int fills = 0;
    while (got.size() < sent.size() && rig.Fill(got) == ST_OK) {
        ++fills;
    }
    ASSERT_EQ(got.size(), sent.size());
    const bool unusable[] = {false, true, true, false, false};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].unusable, unusable[i]);
        if (!unusable[i]) {
            EXPECT_EQ(got[i].bytes, sent[i]);
            EXPECT_EQ(got[i].interfaceIndex, test::LoopbackInterfaceIndex());
        }
    }
    // Loopback delivers before the send returns: one fill fetched them all.
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(rig.batch.Drained());
}

// A fill takes at most its limit, in arrival order, and leaves the rest queued for the next; a
// fill that does not wait takes what is queued and ends at once when nothing is. Until the
// channel is asked for the arrival interface, every index is 0.
TEST(ChannelBatch, AFillTakesWhatIsQueuedUpToItsLimit) {
    BatchRig rig;
    const uint32_t burst = DatagramBatch::MAX_COUNT + 6;
    for (uint32_t i = 0; i < burst; ++i) {
        rig.Send("answer " + std::to_string(i));
    }
    const struct {
        uint32_t limit;
        uint32_t timeout;
        std::size_t fetched; // by this fill
        bool drained;
    } fills[] = {
        {0, 0, DatagramBatch::MAX_COUNT, false}, // the batch's whole capacity, without a wait
        {2, 5, 2, false},
        {5, 5, 4, true},
        {0, 0, 0, true}, // nothing left: no wait, status 3
    };
    std::vector<Received> got;
    for (const auto& fill : fills) {
        SCOPED_TRACE(got.size());
        rig.batch.LimitFill(fill.limit);
        const std::size_t before = got.size();
        const auto start = Clock::now();
        const int status = rig.Fill(got, fill.timeout);
        EXPECT_EQ(status, fill.fetched > 0 ? ST_OK : ST_NOT_WRITABLE);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(got.size() - before, fill.fetched);
        if (status == ST_OK) {
            EXPECT_EQ(rig.batch.Drained(), fill.drained);
        }
    }
    ASSERT_EQ(got.size(), burst);
    for (uint32_t i = 0; i < burst; ++i) {
        EXPECT_EQ(got[i].bytes, "answer " + std::to_string(i));
        EXPECT_FALSE(got[i].unusable);
        EXPECT_EQ(got[i].interfaceIndex, 0u) << "not asked for";
    }
}

TEST(ChannelBatch, AWakeEndsTheWaitButQueuedDatagramsComeFirst) {
    BatchRig rig;
    std::vector<Received> got;
    std::thread waker([&] { rig.receiver.Wake(); });
    const auto start = Clock::now();
    EXPECT_EQ(rig.Fill(got, 30), ST_STOPPED);
    waker.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // Everything queued before the next wait comes first, in one fill, then the stop again.
    const std::vector<std::string> queued = {"queued", "before", "the wait"};
    for (const std::string& bytes : queued) {
        rig.Send(bytes);
    }
    EXPECT_EQ(rig.Fill(got, 30), ST_OK);
    ASSERT_EQ(got.size(), queued.size());
    for (std::size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(got[i].bytes, queued[i]);
    }
    EXPECT_EQ(rig.Fill(got, 30), ST_STOPPED);
}

TEST(ChannelBatch, TimesOutAfterTheWholeSecondsWithoutTraffic) {
    BatchRig rig;
    std::vector<Received> got;
    const auto start = Clock::now();
    EXPECT_EQ(rig.Fill(got, 1), ST_NOT_WRITABLE);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(990));
    EXPECT_TRUE(got.empty());
}

// A request for a larger receive buffer raises it as far as it may and never lowers one that is
// already larger; it never fails the channel.
TEST(ChannelBatch, ReceiveBufferRequestsOnlyRaise) {
    BatchRig rig("rcvbuf:65536");
    const uint32_t set = rig.receiver.ReceiveBufferSize();
    ASSERT_GE(set, 65536u);
    EXPECT_EQ(rig.receiver.RequestReceiveBuffer(4096), set);
    const uint32_t raised = rig.receiver.RequestReceiveBuffer(1u << 20);
    EXPECT_GE(raised, set);
    EXPECT_GE(rig.receiver.RequestReceiveBuffer(UINT32_MAX), raised);
    rig.Send("still works");
    std::vector<Received> got;
    EXPECT_EQ(rig.Fill(got), ST_OK);
}

#if !defined(_WIN32)
// Datagrams beyond a small buffer are dropped by the system; the count comes with datagrams that
// arrive after the drop, and can be read from the socket at any time.
TEST(ChannelBatch, DropsAtAFullBufferAreCounted) {
    BatchRig rig("rcvbuf:4096");
    ASSERT_EQ(rig.receiver.ReportArrivalAndOverflow(), ST_OK);
    uint32_t dropped = 99;
    ASSERT_TRUE(rig.receiver.DropCount(dropped));
    EXPECT_EQ(dropped, 0u);
    const std::string answer =
        "ORVPport=80&_dp_vers=1&descr=a%20device%20that%20fills%20a%20buffer";
    for (int i = 0; i < 200; ++i) {
        rig.Send(answer);
    }
    ASSERT_TRUE(rig.receiver.DropCount(dropped));
    EXPECT_GT(dropped, 0u);
    std::vector<Received> got;
    ASSERT_EQ(rig.Fill(got), ST_OK);
    EXPECT_EQ(got.size() + dropped, 200u);
    // What was queued before the drops carries no count; the next arrival does.
    rig.Send("after");
    while (got.back().bytes != "after") {
        ASSERT_EQ(rig.Fill(got), ST_OK);
    }
    EXPECT_TRUE(rig.batch.dropCountKnown);
    EXPECT_EQ(rig.batch.dropCount, dropped);
}
#endif

} // namespace
} // namespace orvdsc::test
