// The engine against the device responder over loopback sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "discovery/engine/Discoverer.h"
#include "discovery/engine/DiscoveryLifecycle.h"
#include "integration/LoopbackRig.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

using Clock = std::chrono::steady_clock;
using Events = std::vector<EngineEvent>;

// A plain UDP socket on 127.0.0.1 at a port the system chose; closed when the test ends.
struct LoopbackSocket {
    LoopbackSocket() {
        handle = socket(AF_INET, SOCK_DGRAM, 0);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto* named = reinterpret_cast<sockaddr*>(&address);
        socklen_t size = sizeof address;
        bound = handle >= 0 && bind(handle, named, sizeof address) == 0 &&
                getsockname(handle, named, &size) == 0;
    }
    ~LoopbackSocket() {
        if (handle >= 0) {
            close(handle);
        }
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    uint16_t Port() const { return ntohs(address.sin_port); }

    int handle = -1;
    sockaddr_in address{};
    bool bound = false;
};

TEST(EngineLoopback, DevicesAppearChangeAndExpire) {
    uint16_t queryPort = 0;
    LoopbackConfig loopback(0, 2);
    std::unique_ptr<RunningEngine> engine;
    {
        ResponderThread devices({"port=8080&scheme=https&descr=Lab%20printer", "port=80"});
        ASSERT_EQ(devices.openStatus, ST_OK);
        queryPort = devices.responder.QueryPort();
        loopback.config.queryPort = queryPort;
        engine = std::make_unique<RunningEngine>(loopback.config);
        ASSERT_EQ(engine->startStatus, ST_OK);
        EXPECT_TRUE(engine->discoverer.WaitUntil([](const Events& events) {
            return HasAdded(events, "https://127.0.0.1:8080/") &&
                   HasAdded(events, "http://127.0.0.1/");
        }));
    }
    {
        // The same devices come back with other fields: one change for the changed one.
        ResponderThread devices({"port=8080&scheme=http", "port=80"}, 0, queryPort);
        ASSERT_EQ(devices.openStatus, ST_OK);
        EXPECT_TRUE(engine->discoverer.WaitUntil([](const Events& events) {
            for (const EngineEvent& event : events) {
                if (event.kind == EngineEvent::CHANGED && event.url == "http://127.0.0.1:8080/") {
                    return true;
                }
            }
            return false;
        }));
    }
    // Silent now: both expire after their two seconds.
    EXPECT_TRUE(engine->discoverer.WaitUntil([](const Events& events) {
        int expired = 0;
        for (const EngineEvent& event : events) {
            expired += event.kind == EngineEvent::EXPIRED ? 1 : 0;
        }
        return expired == 2;
    }));
    EXPECT_EQ(engine->discoverer.Count(EngineEvent::ADDED), 2u);
    EXPECT_EQ(engine->discoverer.Count(EngineEvent::CHANGED), 1u);
}

TEST(EngineLoopback, SilentNetworkGetsOneQueryPerTimeOut) {
    ResponderThread silent({});
    LoopbackConfig loopback(silent.responder.QueryPort());
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    ASSERT_TRUE(silent.responder.WaitForQueries(1, 5000)); // the first query goes out at once
    auto first = Clock::now();
    // A fresh worker with an interval of 1 second waits 1 second, then 1 second again.
    ASSERT_TRUE(silent.responder.WaitForQueries(2, 5000));
    auto second = Clock::now();
    ASSERT_TRUE(silent.responder.WaitForQueries(3, 5000));
    auto third = Clock::now();
    EXPECT_GE(second - first, std::chrono::milliseconds(900));
    EXPECT_GE(third - second, std::chrono::milliseconds(900));
}

TEST(EngineLoopback, StopDuringAWaitReturnsAtOnce) {
    ResponderThread silent({});
    LoopbackConfig loopback(silent.responder.QueryPort());
    loopback.config.queryInterval = 30; // the worker now waits many seconds
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    ASSERT_TRUE(silent.responder.WaitForQueries(1, 5000));
    auto start = Clock::now();
    engine.Stop();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_FALSE(engine.discoverer.IsRunning());
}

TEST(EngineLoopback, BusyResponsePortFallsBackAndNamesTheBoundPort) {
    // A foreign socket without address reuse holds the wanted port.
    LoopbackSocket blocker;
    ASSERT_TRUE(blocker.bound);

    ResponderThread devices({"port=8080"});
    LoopbackConfig loopback(devices.responder.QueryPort());
    loopback.config.responsePort = blocker.Port();
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    EXPECT_NE(engine.discoverer.BoundPort(), loopback.config.responsePort);
    EXPECT_NE(engine.discoverer.BoundPort(), 0);
    // The answer can only arrive when the query named the bound port.
    EXPECT_TRUE(engine.discoverer.WaitUntil(
        [](const Events& events) { return HasAdded(events, "http://127.0.0.1:8080/"); }));
}

TEST(EngineLoopback, ClassListReachesDevicesAndFiltersNewEndpoints) {
    ResponderThread devices({"port=1&class=printer", "port=2&class=camera", "port=3"});
    LoopbackConfig loopback(devices.responder.QueryPort());
    const char* const printers[] = {"printer", nullptr};
    loopback.config.classes = printers;
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    ASSERT_TRUE(engine.discoverer.WaitUntil(
        [](const Events& events) { return HasAdded(events, "http://127.0.0.1:1/"); }));
    ASSERT_TRUE(devices.responder.WaitForQueries(3, 10000));
    engine.Stop();
    EXPECT_EQ(engine.discoverer.Count(EngineEvent::ADDED), 1u);
}

TEST(EngineLoopback, UnusableDatagramsDoNotStallTheWorker) {
    // A socket of our own stands in for the devices: queries come to it and the datagrams
    // below go out from it.
    LoopbackSocket peer;
    ASSERT_TRUE(peer.bound);

    LoopbackConfig loopback(peer.Port());
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    sockaddr_in target = peer.address;
    target.sin_port = htons(engine.discoverer.BoundPort());
    auto* to = reinterpret_cast<sockaddr*>(&target);
    // Forty empty datagrams queue up ahead of a valid answer. Each one pausing the worker for
    // half a second would hold the answer back for twenty seconds.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(sendto(peer.handle, "", 0, 0, to, sizeof target), 0);
    }
    const std::string answer = "ORVPport=8080&_dp_vers=1";
    ASSERT_EQ(sendto(peer.handle, answer.data(), answer.size(), 0, to, sizeof target),
              static_cast<ssize_t>(answer.size()));
    EXPECT_TRUE(engine.discoverer.WaitUntil(
        [](const Events& events) { return HasAdded(events, "http://127.0.0.1:8080/"); },
        std::chrono::seconds(5)));
}

// An interval of 0 (a setting of 0 or no number) must not make every answer trigger a query.
// The peer here answers each query at once and sends answers in between: without a floor on the
// pacing, queries and answers feed each other thousands of times a second.
TEST(EngineLoopback, IntervalZeroStillPacesQueriesAboutOneASecondWhileAnswersArrive) {
    LoopbackSocket peer;
    ASSERT_TRUE(peer.bound);
    LoopbackConfig loopback(peer.Port());
    loopback.config.queryInterval = 0;
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    sockaddr_in target = peer.address;
    target.sin_port = htons(engine.discoverer.BoundPort());
    auto* to = reinterpret_cast<sockaddr*>(&target);
    const std::string answer = "ORVPport=8080&_dp_vers=1";

    // Three seconds hold the first query and at most one more for each second that begins.
    const auto end = Clock::now() + std::chrono::seconds(3);
    int queries = 0;
    int answers = 0;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        pollfd wait{peer.handle, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(std::min<long long>(left, 20))) > 0) {
            char query[1500];
            ssize_t length = recv(peer.handle, query, sizeof query, 0);
            queries += length >= 4 && std::string(query, 4) == "ORVQ" ? 1 : 0;
        }
        answers += sendto(peer.handle, answer.data(), answer.size(), 0, to, sizeof target) > 0;
    }
    EXPECT_GE(answers, 100);
    EXPECT_LE(queries, 5);
    EXPECT_GE(queries, 2); // and queries still go out while answers keep the wait from ending
}

// The lifecycle as the program drives it, with a factory and build-variant defaults.
class RecordingFactory : public DiscovererFactory {
  public:
    Discoverer* CreateDiscoverer(const DiscoveryConfig& config) override {
        ++created;
        return refuse ? nullptr : new RecordingDiscoverer(config);
    }
    int created = 0;
    bool refuse = false;
};

TEST(EngineLoopback, StartAndStopDiscoveryThroughTheEnvironment) {
    ResponderThread devices({"port=8080"});
    LoopbackConfig loopback(devices.responder.QueryPort());
    RecordingFactory factory;
    DiscoveryEnvironment environment;
    environment.defaults = &loopback.config;
    environment.factory = &factory;
    ASSERT_TRUE(InitSockets());
    StopDiscovery(); // nothing runs: nothing happens

    ASSERT_TRUE(StartDiscovery(environment));
    auto* first = static_cast<RecordingDiscoverer*>(CurrentDiscoverer());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(StartDiscovery(environment)); // already running: unchanged
    EXPECT_EQ(CurrentDiscoverer(), first);
    EXPECT_EQ(factory.created, 1);
    EXPECT_TRUE(first->WaitUntil(
        [](const Events& events) { return HasAdded(events, "http://127.0.0.1:8080/"); }));
    StopDiscovery();
    EXPECT_EQ(CurrentDiscoverer(), nullptr);
    StopDiscovery();

    // A new start is a new engine with an empty table that finds the device again.
    ASSERT_TRUE(StartDiscovery(environment));
    auto* second = static_cast<RecordingDiscoverer*>(CurrentDiscoverer());
    EXPECT_TRUE(second->WaitUntil(
        [](const Events& events) { return HasAdded(events, "http://127.0.0.1:8080/"); }));
    EXPECT_EQ(second->Count(EngineEvent::ADDED), 1u);
    StopDiscovery();

    factory.refuse = true;
    EXPECT_FALSE(StartDiscovery(environment));
    EXPECT_EQ(CurrentDiscoverer(), nullptr);
    factory.refuse = false;

    // The build's class list and string table reach the working configuration; a class list
    // that does not end with a NUL stops the start before anything is made.
    struct Resources : ResourceLookup {
        const void* FindResourceData(const char*, const char*, std::size_t& size) const override {
            size = bytes.size();
            return bytes.data();
        }
        std::string bytes;
    } resources;
    struct Strings : StringTableLookup {
        std::optional<std::string> LoadStringAlloc(unsigned id) const override {
            return id == STRING_EXPIRY_SECONDS ? std::optional<std::string>("0x10") : std::nullopt;
        }
    } strings;
    environment.resources = &resources;
    environment.strings = &strings;
    resources.bytes = std::string("printer\0camera\0", 15);
    ASSERT_TRUE(StartDiscovery(environment));
    EXPECT_EQ(WorkingDiscoveryConfig().expirySeconds, 16u);
    ASSERT_NE(WorkingDiscoveryConfig().classes, nullptr);
    EXPECT_STREQ(WorkingDiscoveryConfig().classes[1], "camera");
    StopDiscovery();
    const int createdBefore = factory.created;
    resources.bytes = "printer";
    EXPECT_FALSE(StartDiscovery(environment));
    EXPECT_EQ(factory.created, createdBefore);
    environment.resources = nullptr;
    environment.strings = nullptr;

    // A socket option that the channel does not know fails the start and leaves nothing.
    factory.refuse = false;
    const char* const unknown[] = {"bind:127.0.0.1", "frobnicate", nullptr};
    loopback.config.socketOptions = unknown;
    EXPECT_FALSE(StartDiscovery(environment));
    EXPECT_EQ(CurrentDiscoverer(), nullptr);
}

} // namespace
} // namespace orvdsc::test
