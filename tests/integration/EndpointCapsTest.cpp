// The caps on the endpoint table under a flood over loopback: many source addresses beyond the
// total cap, and one address announcing many ports beyond its own cap. Every 127.x.y.z address
// is loopback on Linux, so each fake device sends from a socket bound to an address of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "discovery/engine/SocketUtil.h"
#include "integration/LoopbackRig.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

using Clock = std::chrono::steady_clock;
using Events = std::vector<EngineEvent>;

constexpr uint32_t MAX_ENDPOINTS = 24;
constexpr uint32_t MAX_PER_ADDRESS = 4;
constexpr uint32_t EXPIRY_SECONDS = 2;

// A fake device's socket on a loopback address of its own.
class FakeSource {
  public:
    FakeSource(uint8_t b, uint8_t c, uint8_t d)
        : address(AddressFromOctets(127, b, c, d)),
          bindOption("bind:127." + std::to_string(b) + "." + std::to_string(c) + "." +
                     std::to_string(d)) {
        const char* const options[] = {bindOption.c_str(), nullptr};
        uint16_t port = 0;
        status = channel.Open(port, options);
    }
    void Announce(uint16_t enginePort, uint32_t port, const std::string& more = "") {
        const std::string answer = "ORVPport=" + std::to_string(port) + "&_dp_vers=1" + more;
        static_cast<void>(channel.SendTo(answer.data(), static_cast<uint32_t>(answer.size()),
                                         AddressFromOctets(127, 0, 0, 1), enginePort));
    }

    const uint32_t address;
    int status = -1;

  private:
    std::string bindOption;
    UdpChannel channel;
};

// Waits until `done` holds or the deadline passes. The refusal counters change without an event
// that could be waited on, so they are looked at again and again until then.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

std::size_t CountOf(const Events& events, EngineEvent::Kind kind, uint32_t address = 0,
                    uint16_t port = 0) {
    std::size_t count = 0;
    for (const EngineEvent& event : events) {
        count += event.kind == kind && (address == 0 || event.address == address) &&
                         (port == 0 || event.port == port)
                     ? 1
                     : 0;
    }
    return count;
}

TEST(EndpointCaps, AFloodStaysWithinTheCapsKnownDevicesLiveOnAndExpiryMakesRoom) {
    // Queries go to a socket that nobody reads; the devices are played by this test.
    UdpChannel querySink;
    uint16_t sinkPort = 0;
    const char* const loopbackOnly[] = {"bind:127.0.0.1", nullptr};
    ASSERT_EQ(querySink.Open(sinkPort, loopbackOnly), ST_OK);
    LoopbackConfig loopback(sinkPort, EXPIRY_SECONDS);
    loopback.config.maxEndpoints = MAX_ENDPOINTS;
    loopback.config.maxEndpointsPerAddress = MAX_PER_ADDRESS;
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    RecordingDiscoverer& discoverer = engine.discoverer;
    const DiscoveryCounters& counters = discoverer.Counters();
    const uint16_t enginePort = discoverer.BoundPort();

    // One address announces 40 ports: the first 4 become endpoints, 36 are refused.
    FakeSource crowded(0, 1, 1);
    ASSERT_EQ(crowded.status, ST_OK);
    for (uint32_t port = 1; port <= MAX_PER_ADDRESS; ++port) {
        crowded.Announce(enginePort, port);
    }
    ASSERT_TRUE(discoverer.WaitUntil(
        [](const Events& events) { return CountOf(events, EngineEvent::ADDED) == 4; }));
    for (uint32_t port = MAX_PER_ADDRESS + 1; port <= 40; ++port) {
        crowded.Announce(enginePort, port);
    }
    ASSERT_TRUE(WaitFor([&] { return counters.overAddressCap.load() == 36; }))
        << counters.overAddressCap.load();

    // 40 more addresses announce one device each: 20 fill the table, 20 are refused.
    std::vector<std::unique_ptr<FakeSource>> many;
    for (uint8_t d = 1; d <= 40; ++d) {
        many.push_back(std::make_unique<FakeSource>(0, 2, d));
        ASSERT_EQ(many.back()->status, ST_OK);
    }
    for (std::size_t i = 0; i < 20; ++i) {
        many[i]->Announce(enginePort, 80);
    }
    ASSERT_TRUE(discoverer.WaitUntil(
        [](const Events& events) { return CountOf(events, EngineEvent::ADDED) == 24; }));
    for (std::size_t i = 20; i < 40; ++i) {
        many[i]->Announce(enginePort, 80);
    }
    ASSERT_TRUE(WaitFor([&] { return counters.overTotalCap.load() == 20; }))
        << counters.overTotalCap.load();
    EXPECT_EQ(discoverer.EndpointCount(), MAX_ENDPOINTS);
    EXPECT_EQ(counters.overAddressCap.load(), 36u);

    // The table is full, yet a known device is still heard: its change comes through.
    crowded.Announce(enginePort, 1, "&descr=changed");
    ASSERT_TRUE(discoverer.WaitUntil([&](const Events& events) {
        return CountOf(events, EngineEvent::CHANGED, crowded.address, 1) == 1;
    }));

    // Everything but that device falls silent; it keeps answering and so stays while the
    // others expire.
    const auto keepUntil = Clock::now() + std::chrono::seconds(EXPIRY_SECONDS + 8);
    bool othersExpired = false;
    while (!othersExpired && Clock::now() < keepUntil) {
        crowded.Announce(enginePort, 1, "&descr=changed");
        othersExpired = discoverer.WaitUntil(
            [](const Events& events) {
                return CountOf(events, EngineEvent::EXPIRED) == MAX_ENDPOINTS - 1;
            },
            std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(othersExpired);
    EXPECT_EQ(CountOf(discoverer.Events(), EngineEvent::EXPIRED, crowded.address, 1), 0u);
    EXPECT_EQ(discoverer.EndpointCount(), 1u);

    // The freed places go to new devices, up to the caps again: 3 more ports of the crowded
    // address fit, a fourth does not; the 20 addresses refused before fit, one more does not.
    for (uint32_t port = 5; port <= 7; ++port) {
        crowded.Announce(enginePort, port);
    }
    ASSERT_TRUE(discoverer.WaitUntil(
        [](const Events& events) { return CountOf(events, EngineEvent::ADDED) == 24 + 3; }));
    crowded.Announce(enginePort, 8);
    EXPECT_TRUE(WaitFor([&] { return counters.overAddressCap.load() == 37; }));
    for (std::size_t i = 20; i < 40; ++i) {
        many[i]->Announce(enginePort, 80);
    }
    ASSERT_TRUE(discoverer.WaitUntil(
        [](const Events& events) { return CountOf(events, EngineEvent::ADDED) == 24 + 23; }));
    EXPECT_EQ(discoverer.EndpointCount(), MAX_ENDPOINTS);
    FakeSource latecomer(0, 3, 1);
    ASSERT_EQ(latecomer.status, ST_OK);
    latecomer.Announce(enginePort, 80);
    EXPECT_TRUE(WaitFor([&] { return counters.overTotalCap.load() == 21; }));
    EXPECT_EQ(CountOf(discoverer.Events(), EngineEvent::ADDED, latecomer.address), 0u);
    EXPECT_EQ(CountOf(discoverer.Events(), EngineEvent::ADDED, crowded.address, 8), 0u);
}

} // namespace
} // namespace orvdsc::test
