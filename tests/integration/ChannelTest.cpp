// The engine's channel on real loopback sockets.
#include "discovery/engine/UdpChannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "discovery/engine/SocketUtil.h"
#include "engine/LoopbackIndex.h"
#include "integration/OpenHandles.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

using Clock = std::chrono::steady_clock;
const uint32_t LOOPBACK = AddressFromOctets(127, 0, 0, 1);
// A null-terminated list of option strings, the form Open takes.
const char* const LOOPBACK_OPTIONS[] = {"bind:127.0.0.1", nullptr};

// An open receiving channel on loopback and a sender aimed at it.
struct ChannelPair {
    // Both ports start at 0, and Open fills each in with the port it bound, which the first test
    // checks is non-zero and distinct.
    ChannelPair() {
        EXPECT_EQ(receiver.Open(receiverPort, LOOPBACK_OPTIONS), ST_OK);
        EXPECT_EQ(sender.Open(senderPort, LOOPBACK_OPTIONS), ST_OK);
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(sender.SendTo(bytes.data(), static_cast<uint32_t>(bytes.size()), LOOPBACK,
                                receiverPort),
                  ST_OK);
    }
    int Receive(uint32_t capacity, std::string& bytes, uint32_t timeout = 5) {
        // The buffer holds one byte more than capacity, but Receive is given only capacity; on
        // success, length comes back as the size received.
        std::vector<char> buffer(capacity + 1);
        uint32_t length = capacity;
        uint32_t address = 0;
        uint16_t port = 0;
        int status = receiver.Receive(buffer.data(), length, address, port, timeout);
        // On failure, bytes is left untouched, which the timeout test checks.
        if (status == ST_OK) {
            bytes.assign(buffer.data(), length);
            EXPECT_EQ(address, LOOPBACK);
            EXPECT_EQ(port, senderPort);
        }
        return status;
    }
    uint16_t receiverPort = 0;
    uint16_t senderPort = 0;
    UdpChannel receiver;
    UdpChannel sender;
};

TEST(UdpChannel, BindsLoopbackAtAChosenPortAndCarriesDatagrams) {
    ChannelPair pair;
    EXPECT_NE(pair.receiverPort, 0);
    EXPECT_NE(pair.receiverPort, pair.senderPort);
    pair.Send("ORVPport=80&_dp_vers=1");
    std::string got;
    // With a capacity of 1379, a 1379-byte datagram is received and a 1380-byte one is not.
    EXPECT_EQ(pair.Receive(1379, got), ST_OK);
    EXPECT_EQ(got, "ORVPport=80&_dp_vers=1");
}

TEST(UdpChannel, OverlongAndEmptyDatagramsEndAsFailuresAndAreDropped) {
    ChannelPair pair;
    // Loopback keeps the send order. The overlong and the empty datagram each fail with ST_SYSTEM
    // and set DroppedDatagram, and each failure takes its datagram off the queue, so the third
    // receive gets the 1379-byte one.
    pair.Send(std::string(1380, 'x'));
    pair.Send("");
    pair.Send(std::string(1379, 'y'));
    std::string got;
    EXPECT_EQ(pair.Receive(1379, got), ST_SYSTEM);
    EXPECT_TRUE(pair.receiver.DroppedDatagram());
    EXPECT_EQ(pair.Receive(1379, got), ST_SYSTEM);
    EXPECT_TRUE(pair.receiver.DroppedDatagram());
    EXPECT_EQ(pair.Receive(1379, got), ST_OK);
    EXPECT_FALSE(pair.receiver.DroppedDatagram());
    EXPECT_EQ(got, std::string(1379, 'y'));
}

TEST(UdpChannel, TimesOutAfterTheWholeSecondsWithoutTraffic) {
    ChannelPair pair;
    std::string got = "untouched";
    auto start = Clock::now();
    // The timeout counts whole seconds; the 990 ms bound leaves a little slack below one second.
    EXPECT_EQ(pair.Receive(1379, got, 1), ST_NOT_WRITABLE);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(990));
    EXPECT_EQ(got, "untouched");
}

TEST(UdpChannel, WakeEndsAWaitAtOnceAndStaysSet) {
    ChannelPair pair;
    std::string got;
    std::thread waker([&] {
        // The receive below is already waiting or about to; either way it must end.
        pair.receiver.Wake();
    });
    auto start = Clock::now();
    // Without the Wake this receive would wait 30 seconds; the 5-second bound shows the wait ended
    // early.
    EXPECT_EQ(pair.Receive(1379, got, 30), ST_STOPPED);
    waker.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // A queued datagram still comes first; then every wait ends at once.
    pair.Send("queued");
    // The wake stays set: the queued datagram is still delivered first, and every receive after it
    // returns ST_STOPPED.
    EXPECT_EQ(pair.Receive(1379, got, 30), ST_OK);
    EXPECT_EQ(got, "queued");
    EXPECT_EQ(pair.Receive(1379, got, 30), ST_STOPPED);
    EXPECT_EQ(pair.Receive(1379, got, 30), ST_STOPPED);
    // A woken channel still sends.
    EXPECT_EQ(pair.receiver.SendTo("x", 1, LOOPBACK, pair.senderPort), ST_OK);
}

// The responder's receive: the same statuses and wait as Receive, plus the interface that the
// datagram arrived on once the socket was asked to tell it.
TEST(UdpChannel, ReceiveWithInterfaceNamesTheArrivalInterfaceAndKeepsTheStatusesOfReceive) {
    ChannelPair pair;
    char buffer[1380];
    ReceivedDatagram datagram;
    pair.Send("before");
    ASSERT_EQ(pair.receiver.ReceiveWithInterface(buffer, 1379, datagram, 5), ST_OK);
    // Until ReportReceivingInterface is called, the index is 0.
    EXPECT_EQ(datagram.interfaceIndex, 0u) << "not asked for yet";

    ASSERT_EQ(pair.receiver.ReportReceivingInterface(), ST_OK);
    // The test stops here if the loopback index is unknown, since a 0 would make the index
    // comparisons below meaningless.
    ASSERT_NE(test::LoopbackInterfaceIndex(), 0u);
    pair.Send(std::string(1380, 'x'));
    pair.Send("");
    pair.Send("ORVQ%5Fdp%5Fvers=1");
    EXPECT_EQ(pair.receiver.ReceiveWithInterface(buffer, 1379, datagram, 5), ST_SYSTEM);
    EXPECT_TRUE(pair.receiver.DroppedDatagram());
    EXPECT_EQ(pair.receiver.ReceiveWithInterface(buffer, 1379, datagram, 5), ST_SYSTEM);
    EXPECT_TRUE(pair.receiver.DroppedDatagram());
    // The overlong and empty datagrams were dropped with ST_SYSTEM as in Receive, so this third
    // receive gets the query.
    ASSERT_EQ(pair.receiver.ReceiveWithInterface(buffer, 1379, datagram, 5), ST_OK);
    EXPECT_FALSE(pair.receiver.DroppedDatagram());
    EXPECT_EQ(std::string(buffer, datagram.length), "ORVQ%5Fdp%5Fvers=1");
    EXPECT_EQ(datagram.source, LOOPBACK);
    EXPECT_EQ(datagram.sourcePort, pair.senderPort);
    EXPECT_EQ(datagram.interfaceIndex, test::LoopbackInterfaceIndex());

    auto start = Clock::now();
    // With no traffic, this gives the same one-second timeout status as Receive.
    EXPECT_EQ(pair.receiver.ReceiveWithInterface(buffer, 1379, datagram, 1), ST_NOT_WRITABLE);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(990));

    std::thread waker([&] { pair.receiver.Wake(); });
    EXPECT_EQ(pair.receiver.ReceiveWithInterface(buffer, 1379, datagram, 30), ST_STOPPED);
    waker.join();
    pair.Send("queued");
    ASSERT_EQ(pair.receiver.ReceiveWithInterface(buffer, 1379, datagram, 30), ST_OK);
    EXPECT_EQ(std::string(buffer, datagram.length), "queued");
    // After a wake, a queued datagram still carries its arrival interface.
    EXPECT_EQ(datagram.interfaceIndex, test::LoopbackInterfaceIndex());
    EXPECT_EQ(pair.receiver.ReceiveWithInterface(buffer, 1379, datagram, 30), ST_STOPPED);
}

TEST(UdpChannel, FailedOpensLeaveNothingOpen) {
    // The count is taken before any case runs, so every failed Open, and the final successful Open
    // followed by Close, must return to it.
    const int before = test::OpenHandleCount();
    const struct {
        std::vector<const char*> options;
        int status;
    } cases[] = {
        {{"bind:127.0.0.1", "foo", nullptr}, ST_BAD_ARG},
        {{"ipv6x", nullptr}, ST_BAD_ARG},
        {{"bind:192.0.2.1", nullptr}, ST_SYSTEM},                     // not a local address
        {{"bind:127.0.0.1", "mcast:127.0.0.1", nullptr}, ST_BAD_ARG}, // not a group
    };
    for (const auto& c : cases) {
        UdpChannel channel;
        uint16_t port = 0;
        // c.options[1] names the case in a failure message; every list in the table has at least
        // two entries.
        EXPECT_EQ(channel.Open(port, c.options.data()), c.status) << c.options[1];
        EXPECT_FALSE(channel.IsOpen());
        EXPECT_EQ(test::OpenHandleCount(), before);
    }
    UdpChannel channel;
    uint16_t port = 0;
    // Every option the decoder accepts, including the two IGNORED ipv6 forms, must let Open
    // succeed, and Close must then release the handle.
    const char* const accepted[] = {"bind:127.0.0.1", "ipv6",       "bind6:::1", "mc-ttl:0x10",
                                    "sndbuf:65536",   "rcvbuf:010", nullptr};
    EXPECT_EQ(channel.Open(port, accepted), ST_OK);
    channel.Close();
    EXPECT_EQ(test::OpenHandleCount(), before);
}

TEST(UdpChannel, ChannelsShareAPortThroughAddressReuse) {
    UdpChannel first;
    uint16_t port = 0;
    // port starts at 0 and comes back as the bound port; the second channel then asks for that
    // same port.
    ASSERT_EQ(first.Open(port, LOOPBACK_OPTIONS), ST_OK);
    // Address reuse lets several discovery clients on one host take the same port.
    UdpChannel second;
    uint16_t same = port;
    EXPECT_EQ(second.Open(same, LOOPBACK_OPTIONS), ST_OK);
}

} // namespace
} // namespace orvdsc::test
