// A bounded flood on loopback: garbage datagrams mixed with the answers of many devices.
// Short form by default (CTest); the full load is
//   ORVDSC_FLOOD_GARBAGE=1000000 ORVDSC_FLOOD_DEVICES=10000 <build>/bin/engine_flood_test
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "discovery/engine/SocketUtil.h"
#include "integration/LoopbackRig.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

using Clock = std::chrono::steady_clock;

unsigned long Setting(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtoul(text, nullptr, 10) : fallback;
}

// Bytes waiting in the receive queue of the UDP socket bound to 127.0.0.1:port (-1: unknown).
long ReceiveQueueBytes(uint16_t port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/udp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string number, address, remote, state, queues;
        fields >> number >> address >> remote >> state >> queues;
        if (address == local) {
            return std::strtol(queues.substr(queues.find(':') + 1).c_str(), nullptr, 16);
        }
    }
    return -1;
}

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// Garbage of every kind the engine must drop without a pause: random bytes, wrong magic,
// answers that break a rule, queries.
std::string Garbage(std::mt19937& random) {
    static const char* const broken[] = {
        "ORVPport=80&port=81&_dp_vers=1", "ORVPport=80&_dp_vers=2", "ORVP_dp_vers=1",
        "ORVPport=80&_dp_vers=1&note",    "ORVQ%5Fdp%5Fvers=1",     "ORVPx",
        "orvpport=80&_dp_vers=1"};
    switch (random() % 3) {
    case 0:
        return broken[random() % (sizeof broken / sizeof broken[0])];
    case 1: {
        std::string bytes(1 + random() % 1379, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random());
        }
        return bytes;
    }
    default: {
        std::string text = "ORVP";
        for (int i = 0, n = static_cast<int>(random() % 200); i < n; ++i) {
            text += "=&%5F_port1"[random() % 11];
        }
        return text;
    }
    }
}

TEST(EngineFlood, EveryDeviceIsListedAndTheStopStaysPrompt) {
    const unsigned long garbageCount = Setting("ORVDSC_FLOOD_GARBAGE", 100000);
    const unsigned long deviceCount = Setting("ORVDSC_FLOOD_DEVICES", 2000);
    const auto limit = std::chrono::seconds(Setting("ORVDSC_FLOOD_SECONDS", 120));
    ASSERT_LE(deviceCount, 60000u);
    const auto start = Clock::now();
    const long residentBefore = ResidentKilobytes();

    // Queries go to a socket that nobody reads; the devices are played by this test.
    UdpChannel querySink;
    uint16_t sinkPort = 0;
    const char* const loopbackOnly[] = {"bind:127.0.0.1", nullptr};
    ASSERT_EQ(querySink.Open(sinkPort, loopbackOnly), ST_OK);
    LoopbackConfig loopback(sinkPort, 3600);
    const char* const options[] = {"bind:127.0.0.1", "rcvbuf:4194304", nullptr};
    loopback.config.socketOptions = options;
    // One source plays every device here, each a port of its own; what is measured is the
    // engine's pace with many devices, not its caps, so they admit them all.
    loopback.config.maxEndpoints = static_cast<uint32_t>(deviceCount);
    loopback.config.maxEndpointsPerAddress = static_cast<uint32_t>(deviceCount);
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    const uint16_t enginePort = engine.discoverer.BoundPort();
    const uint32_t loopbackAddress = AddressFromOctets(127, 0, 0, 1);

    UdpChannel devices;
    UdpChannel noise;
    uint16_t anyPort = 0;
    const char* const deviceSource[] = {"bind:127.0.0.2", nullptr};
    const char* const noiseSource[] = {"bind:127.0.0.3", nullptr};
    ASSERT_EQ(devices.Open(anyPort, deviceSource), ST_OK);
    anyPort = 0;
    ASSERT_EQ(noise.Open(anyPort, noiseSource), ST_OK);

    std::mt19937 random(12345);
    std::vector<std::string> answers;
    for (unsigned long port = 1; port <= deviceCount; ++port) {
        answers.push_back("ORVPport=" + std::to_string(port) +
                          "&_dp_vers=1&descr=Flood%20device&class=load");
    }
    auto added = [&] {
        std::set<uint16_t> ports;
        for (const EngineEvent& event : engine.discoverer.Events()) {
            if (event.kind == EngineEvent::ADDED) {
                ports.insert(event.port);
            }
        }
        return ports;
    };

    // Interleaved batches; the sender holds back while the engine's queue is more than
    // half full, so that answers are not lost by the buffer alone.
    unsigned long garbageSent = 0;
    std::size_t nextDevice = 0;
    std::set<uint16_t> listed;
    while (Clock::now() - start < limit) {
        while (ReceiveQueueBytes(enginePort) > 256 * 1024 && Clock::now() - start < limit) {
            std::this_thread::yield();
        }
        for (int i = 0; i < 64 && garbageSent < garbageCount; ++i, ++garbageSent) {
            std::string bytes = Garbage(random);
            static_cast<void>(noise.SendTo(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                           loopbackAddress, enginePort));
        }
        for (int i = 0; i < 16; ++i, ++nextDevice) {
            const std::string& answer = answers[nextDevice % answers.size()];
            static_cast<void>(devices.SendTo(answer.data(), static_cast<uint32_t>(answer.size()),
                                             loopbackAddress, enginePort));
        }
        if (garbageSent == garbageCount && nextDevice % answers.size() < 16) {
            listed = added();
            if (listed.size() == deviceCount) {
                break;
            }
        }
    }
    const auto sendingDone = Clock::now();
    EXPECT_EQ(garbageSent, garbageCount);
    EXPECT_EQ(listed.size(), deviceCount) << "devices listed before the time limit";

    const long residentAfter = ResidentKilobytes();
    auto stopStart = Clock::now();
    engine.Stop();
    auto stopTime = Clock::now() - stopStart;
    EXPECT_LT(stopTime, std::chrono::seconds(1));
    EXPECT_EQ(engine.discoverer.liveEndpoints, 0);
    EXPECT_EQ(engine.discoverer.Count(EngineEvent::EXPIRED), 0u);
    EXPECT_EQ(engine.discoverer.Count(EngineEvent::DISCARDED), deviceCount);
    // Garbage leaves nothing behind: what the run holds is the devices (and the event log).
    const long growth = residentAfter - residentBefore;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // AddressSanitizer holds freed blocks back in quarantine (and checks leaks itself);
    // ThreadSanitizer keeps shadow memory for every byte touched, several times its size (the
    // engine's queue of fetched datagrams, which a flood fills, alone becomes about 10 MiB).
    EXPECT_LT(growth, 16 * 1024 + static_cast<long>(deviceCount) * 4);
#endif
    std::printf("flood: %lu garbage, %lu devices, %zu device answers sent, %.2f s, stop %.1f ms, "
                "resident growth %ld KiB\n",
                garbageSent, deviceCount, nextDevice,
                std::chrono::duration<double>(sendingDone - start).count(),
                std::chrono::duration<double, std::milli>(stopTime).count(), growth);
}

} // namespace
} // namespace orvdsc::test
