// The engine's diagnosis against what a peer on loopback really sent: one case per fate a
// datagram can have, drops at a full receive buffer, and a burst of thousands of answers into a
// small buffer, which the early query rounds list within a few rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "discovery/engine/SocketUtil.h"
#include "integration/LoopbackRig.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

using Clock = std::chrono::steady_clock;
using SystemTime = std::chrono::system_clock::time_point;
using Events = std::vector<EngineEvent>;

// A plain socket on 127.0.0.1 that plays the devices: it receives the engine's queries and
// sends datagrams to the engine, many at once with sendmmsg.
class Peer {
  public:
    Peer() {
        handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof local;
        bound = handle >= 0 &&
                bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                getsockname(handle, reinterpret_cast<sockaddr*>(&local), &size) == 0;
        port = ntohs(local.sin_port);
        // The system stamps each datagram as loopback takes it in, within the sender's call: the
        // time a query was sent, however late this side's thread gets to read it.
        const int on = 1;
        stamped =
            handle >= 0 && setsockopt(handle, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
    }
    ~Peer() {
        if (handle >= 0) {
            close(handle);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Sends every datagram to the engine at `enginePort`; returns how many went out.
    std::size_t Send(const std::vector<std::string>& datagrams, uint16_t enginePort) {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(enginePort);
        std::size_t sent = 0;
        while (sent < datagrams.size()) {
            mmsghdr messages[64];
            iovec parts[64];
            const std::size_t count = std::min<std::size_t>(64, datagrams.size() - sent);
            for (std::size_t i = 0; i < count; ++i) {
                const std::string& bytes = datagrams[sent + i];
                parts[i] = iovec{const_cast<char*>(bytes.data()), bytes.size()};
                messages[i] = mmsghdr{};
                messages[i].msg_hdr.msg_name = &target;
                messages[i].msg_hdr.msg_namelen = sizeof target;
                messages[i].msg_hdr.msg_iov = &parts[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            int done = sendmmsg(handle, messages, static_cast<unsigned>(count), 0);
            if (done <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(done);
            // Loopback delivers within the send; should the engine's worker share this core, it
            // gets a turn between the batches, as it would between a network's arrivals.
            std::this_thread::yield();
        }
        return sent;
    }
    // Waits at most `milliseconds` for a query; true when one came, with `sentAt` (when given)
    // set to the moment it was sent.
    bool ReceiveQuery(int milliseconds, SystemTime* sentAt = nullptr) {
        pollfd wait{handle, POLLIN, 0};
        if (poll(&wait, 1, milliseconds) <= 0) {
            return false;
        }
        char query[1500];
        iovec part{query, sizeof query};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t length = recvmsg(handle, &message, 0);
        if (sentAt != nullptr) {
            *sentAt = StampOf(message);
        }
        return length >= 4 && std::string(query, 4) == "ORVQ";
    }

    int handle = -1;
    bool bound = false;
    bool stamped = false;
    uint16_t port = 0;

  private:
    static SystemTime StampOf(msghdr& message) {
        for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr;
             part = CMSG_NXTHDR(&message, part)) {
            if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp{};
                std::memcpy(&stamp, CMSG_DATA(part), sizeof stamp);
                return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
                    std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
            }
        }
        return SystemTime{};
    }
};

// A RecordingDiscoverer on loopback whose queries go to `peer`, started and stopped here.
class Engine {
  public:
    Engine(const DiscoveryConfig& configuration, bool refuseCreate = false)
        : config(configuration), discoverer(config) {
        discoverer.refuseCreate = refuseCreate;
        status = discoverer.CreateExitEvent() ? discoverer.StartEngine() : ST_NO_MEMORY;
    }
    ~Engine() { discoverer.StopEngine(); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const InterfaceDiagnosis* Loopback(DiscoveryDiagnosis& copy) {
        copy = discoverer.Diagnosis();
        return copy.Find("lo");
    }

    DiscoveryConfig config;
    RecordingDiscoverer discoverer;
    int status = -1;
};

std::vector<std::string> Answers(int first, int count, const std::string& more = "") {
    std::vector<std::string> answers;
    for (int port = first; port < first + count; ++port) {
        answers.push_back("ORVPport=" + std::to_string(port) + "&_dp_vers=1" + more);
    }
    return answers;
}

// Each case sends a few datagrams that meet one rule; the loopback interface's record must
// show exactly those, and nothing may be counted elsewhere.
TEST(EngineDiagnosis, CountsMatchWhatAPeerSentOneCasePerFate) {
    Peer peer;
    ASSERT_TRUE(peer.bound);
    const char* const printers[] = {"printer", nullptr};
    const char* const elsewhere[] = {"eth9", nullptr};
    const struct Case {
        const char* name;
        std::function<void(DiscoveryConfig&)> configure;
        bool refuseCreate;
        std::vector<std::string> datagrams;
        AnswerFate fate;
        uint64_t count;
    } cases[] = {
        {"accepted", nullptr, false, Answers(1, 3), AnswerFate::ACCEPTED, 3},
        {"not an answer",
         nullptr,
         false,
         {"ORVQ%5Fdp%5Fvers=1", "hello", "ORVPport=1&x"},
         AnswerFate::NOT_AN_ANSWER,
         3},
        {"wrong version",
         nullptr,
         false,
         {"ORVPport=1&_dp_vers=2", "ORVPport=1"},
         AnswerFate::WRONG_VERSION,
         2},
        {"no port",
         nullptr,
         false,
         {"ORVP_dp_vers=1", "ORVPport=1&port=2&_dp_vers=1"},
         AnswerFate::NO_PORT,
         2},
        {"class filtered", [&](DiscoveryConfig& c) { c.classes = printers; }, false,
         Answers(1, 2, "&class=camera"), AnswerFate::CLASS_FILTERED, 2},
        {"over the total cap", [](DiscoveryConfig& c) { c.maxEndpoints = 0; }, false, Answers(1, 3),
         AnswerFate::OVER_TOTAL_CAP, 3},
        {"over the address cap", [](DiscoveryConfig& c) { c.maxEndpointsPerAddress = 0; }, false,
         Answers(1, 2), AnswerFate::OVER_ADDRESS_CAP, 2},
        {"not created", nullptr, true, Answers(1, 2), AnswerFate::NOT_CREATED, 2},
        {"empty or overlong",
         nullptr,
         false,
         {"", std::string(1380, 'x')},
         AnswerFate::EMPTY_OR_OVERLONG,
         2},
        {"outside the interfaces", [&](DiscoveryConfig& c) { c.interfaces = elsewhere; }, false,
         Answers(1, 2), AnswerFate::OUTSIDE_INTERFACES, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackConfig loopback(peer.port);
        if (c.configure) {
            c.configure(loopback.config);
        }
        Engine engine(loopback.config, c.refuseCreate);
        ASSERT_EQ(engine.status, ST_OK);
        ASSERT_EQ(peer.Send(c.datagrams, engine.discoverer.BoundPort()), c.datagrams.size());
        DiscoveryDiagnosis copy;
        EXPECT_TRUE(WaitForCondition(
            [&] { return engine.discoverer.Diagnosis().Total().DatagramsReceived() >= c.count; }));
        const InterfaceDiagnosis* lo = engine.Loopback(copy);
        ASSERT_NE(lo, nullptr);
        EXPECT_EQ(lo->figures.Count(c.fate), c.count);
        EXPECT_EQ(lo->figures.DatagramsReceived(), c.count) << "nothing else on loopback";
        EXPECT_EQ(copy.Total().DatagramsReceived(), c.count) << "nothing on another interface";
        EXPECT_EQ(lo->included, c.configure == nullptr || loopback.config.interfaces == nullptr);
        // The queries went to a unicast address, by the system's choice of interface.
        EXPECT_GE(copy.queryRounds, 1u);
        EXPECT_EQ(copy.Total().queriesSent, copy.queryRounds);
        EXPECT_EQ(copy.receiveOverflow, 0u);
    }
}

// Drops at a full buffer are counted: what the engine received plus what the system dropped is
// exactly what the peer sent.
TEST(EngineDiagnosis, EveryDatagramIsReceivedOrCountedAsDropped) {
    Peer peer;
    ASSERT_TRUE(peer.bound);
    LoopbackConfig loopback(peer.port, 3600);
    const char* const smallBuffer[] = {"bind:127.0.0.1", "rcvbuf:4096", nullptr};
    loopback.config.socketOptions = smallBuffer;
    loopback.config.maxEndpointsPerAddress = 100000;
    loopback.config.maxEndpoints = 100000;
    Engine engine(loopback.config);
    ASSERT_EQ(engine.status, ST_OK);
    std::size_t sent = 0;
    for (int burst = 0; burst < 50 && engine.discoverer.Diagnosis().receiveOverflow == 0; ++burst) {
        sent += peer.Send(Answers(burst * 1000 + 1, 1000), engine.discoverer.BoundPort());
        // The engine drains between bursts, so each burst meets an empty buffer.
        WaitForCondition([&] {
            DiscoveryDiagnosis copy = engine.discoverer.Diagnosis();
            return copy.Total().DatagramsReceived() + copy.receiveOverflow >= sent;
        });
    }
    DiscoveryDiagnosis copy;
    EXPECT_TRUE(WaitForCondition([&] {
        copy = engine.discoverer.Diagnosis();
        return copy.Total().DatagramsReceived() + copy.receiveOverflow >= sent;
    })) << copy.Total().DatagramsReceived()
        << " received, " << copy.receiveOverflow << " dropped of " << sent;
    EXPECT_GT(copy.receiveOverflow, 0u);
    EXPECT_EQ(copy.Total().DatagramsReceived() + copy.receiveOverflow, sent);
    EXPECT_EQ(copy.Total().AnswersAccepted(), copy.Total().DatagramsReceived());
    EXPECT_EQ(engine.discoverer.Count(EngineEvent::ADDED), copy.Total().AnswersAccepted());
}

// Devices on loopback that answer every query at once with a burst of answers, in another
// order each time, as a network's timing would have it. Records when each query was sent.
class BurstingDevices {
  public:
    BurstingDevices(Peer& socket, int count, uint16_t enginePort)
        : peer(socket), answers(Answers(1, count, "&descr=Burst%20device&class=load")),
          thread([this, enginePort] { Serve(enginePort); }) {}
    ~BurstingDevices() {
        stop.store(true);
        thread.join();
    }
    BurstingDevices(const BurstingDevices&) = delete;
    BurstingDevices& operator=(const BurstingDevices&) = delete;

    // The times at which the first `count` queries were sent, once they have come (at most
    // `limit` from now); fewer when the limit passed.
    std::vector<SystemTime> Queries(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait_for(guard, limit, [&] { return queries.size() >= count; });
        return queries;
    }

  private:
    void Serve(uint16_t enginePort) {
        std::mt19937 order(7);
        while (!stop.load()) {
            SystemTime sentAt;
            if (peer.ReceiveQuery(100, &sentAt)) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    queries.push_back(sentAt);
                }
                arrived.notify_all();
                std::shuffle(answers.begin(), answers.end(), order);
                peer.Send(answers, enginePort);
            }
        }
    }

    Peer& peer;
    std::vector<std::string> answers;
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<SystemTime> queries;
    std::atomic<bool> stop{false};
    std::thread thread;
};

DiscoveryConfig BurstConfig(LoopbackConfig& loopback, const char* const* options, int devices) {
    loopback.config.socketOptions = options;
    loopback.config.maxEndpointsPerAddress = static_cast<uint32_t>(devices);
    return loopback.config;
}

// A buffer of a few datagrams overflows with a burst. The next round then goes out early, once
// the burst is handled, but never within a second of the one before; regular rounds would be
// sixteen seconds apart or more. The gaps are taken between the moments the queries were sent,
// so a busy machine that is late to read them changes nothing. A machine busy enough to slow the
// devices until the engine keeps up with a burst (nothing dropped, so a regular round follows)
// only makes the test wait for more bursts.
TEST(EngineBurst, DropsBringTheNextRoundEarlyButAtMostOnceASecond) {
    constexpr int DEVICES = 1000;
    constexpr uint32_t QUERY_INTERVAL = 20;
    // The pacing draws a wait at most four seconds short of the interval.
    constexpr std::chrono::seconds SHORTEST_REGULAR_GAP(QUERY_INTERVAL - 4);
    constexpr std::size_t EARLY_ROUNDS = 3;
    Peer peer;
    ASSERT_TRUE(peer.bound);
    ASSERT_TRUE(peer.stamped);
    LoopbackConfig loopback(peer.port, 3600);
    loopback.config.queryInterval = QUERY_INTERVAL;
    const char* const tinyBuffer[] = {"bind:127.0.0.1", "rcvbuf:2048", nullptr};
    Engine engine(BurstConfig(loopback, tinyBuffer, DEVICES));
    ASSERT_EQ(engine.status, ST_OK);
    std::vector<QueryRound> rounds;
    auto earlyRounds = [&] {
        return static_cast<std::size_t>(std::count_if(
            rounds.begin(), rounds.end(), [](const QueryRound& round) { return round.early; }));
    };
    std::vector<SystemTime> queries;
    {
        BurstingDevices devices(peer, DEVICES, engine.discoverer.BoundPort());
        // A round is counted and reported just after its queries left.
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (earlyRounds() < EARLY_ROUNDS && Clock::now() < deadline) {
            static_cast<void>(engine.discoverer.WaitForRounds(
                rounds.size() + 1,
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())));
            rounds = engine.discoverer.Rounds();
        }
        queries = devices.Queries(rounds.size(), std::chrono::seconds(10));
    }
    const DiscoveryDiagnosis copy = engine.discoverer.Diagnosis();
    EXPECT_GT(copy.receiveOverflow, 0u);
    EXPECT_GE(earlyRounds(), EARLY_ROUNDS);
    EXPECT_GE(copy.earlyRounds, earlyRounds());
    ASSERT_GE(rounds.size(), 2u);
    EXPECT_FALSE(rounds[0].early);
    EXPECT_TRUE(rounds[1].early);
    // One query a round, in the order of the rounds.
    ASSERT_GE(queries.size(), rounds.size());
    for (std::size_t i = 1; i < rounds.size(); ++i) {
        const auto gap = queries[i] - queries[i - 1];
        EXPECT_GE(gap, std::chrono::milliseconds(950)) << "round " << i;
        if (rounds[i].early) {
            EXPECT_LT(gap, SHORTEST_REGULAR_GAP / 2) << "round " << i;
        }
    }
}

// Thousands of devices answer every query at once into a buffer of the size a process gets
// without privileges (the system's usual maximum, 212,992 bytes): every device is listed within
// a few rounds.
TEST(EngineBurst, ThousandsOfAnswersIntoAnOrdinaryBufferAreListedWithinAFewRounds) {
    constexpr int DEVICES = 3000;
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer slows the worker's intake several times over, so more answers overflow
    // each round; what is checked there is that every device is listed after a bounded few.
    constexpr std::size_t MOST_ROUNDS = 10;
#else
    constexpr std::size_t MOST_ROUNDS = 3;
#endif
    Peer peer;
    ASSERT_TRUE(peer.bound);
    LoopbackConfig loopback(peer.port, 3600);
    loopback.config.queryInterval = 10;
    const char* const ordinaryBuffer[] = {"bind:127.0.0.1", "rcvbuf:212992", nullptr};
    Engine engine(BurstConfig(loopback, ordinaryBuffer, DEVICES));
    ASSERT_EQ(engine.status, ST_OK);
    bool listed = false;
    {
        BurstingDevices devices(peer, DEVICES, engine.discoverer.BoundPort());
        listed = engine.discoverer.WaitUntil(
            [&](const Events& events) { return events.size() >= std::size_t{DEVICES}; },
            std::chrono::seconds(30));
    }
    const std::size_t rounds = engine.discoverer.Rounds().size();
    const DiscoveryDiagnosis copy = engine.discoverer.Diagnosis();
    std::printf("burst: %zu of %d devices listed, %zu rounds (%llu early), %llu answers dropped, "
                "buffer %u bytes\n",
                engine.discoverer.Count(EngineEvent::ADDED), DEVICES, rounds,
                static_cast<unsigned long long>(copy.earlyRounds),
                static_cast<unsigned long long>(copy.receiveOverflow), copy.receiveBufferBytes);
    EXPECT_TRUE(listed);
    EXPECT_LE(rounds, MOST_ROUNDS);
    EXPECT_EQ(engine.discoverer.Count(EngineEvent::ADDED), std::size_t{DEVICES});
}

} // namespace
} // namespace orvdsc::test
