// Figures of the device side: what the on-link check and the answer budgets cost per query, and
// how many queries a responder gets through, and what it sends, under a flood of the shortest
// valid query from thousands of querier addresses over loopback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "discovery/device/AnswerLimiter.h"
#include "discovery/device/OnLinkCheck.h"
#include "discovery/device/Responder.h"
#include "discovery/engine/SocketUtil.h"
#include "support/posix/ForgedSender.h"

namespace orvdsc {
namespace {

// A host with loopback, two addresses on its LAN link, a VPN link and a container bridge.
std::vector<InterfaceAddress> TypicalHost() {
    auto mask = [](int prefix) {
        const uint32_t bits = ~0u << (32 - prefix);
        return AddressFromOctets(static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                                 static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits));
    };
    return {
        {1, AddressFromOctets(127, 0, 0, 1), mask(8), 0, true},
        {2, AddressFromOctets(192, 168, 1, 10), mask(24), 0, false},
        {2, AddressFromOctets(10, 0, 0, 5), mask(30), 0, false},
        {3, AddressFromOctets(100, 64, 0, 1), mask(32), AddressFromOctets(100, 64, 0, 2), false},
        {4, AddressFromOctets(172, 17, 0, 1), mask(16), 0, false},
    };
}

void BM_OnLinkDecision(benchmark::State& state) {
    const std::vector<InterfaceAddress> host = TypicalHost();
    std::mt19937 random(1);
    std::vector<uint32_t> sources(4096);
    for (uint32_t& source : sources) {
        // Half on the LAN, half anywhere.
        source = random() % 2 == 0 ? AddressFromOctets(192, 168, 1, static_cast<uint8_t>(random()))
                                   : static_cast<uint32_t>(random());
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsOnLinkSource(sources[next++ % sources.size()], 2, host));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OnLinkDecision);

// One query's budget look-up and one answer paid, from 100,000 addresses in random order: the
// querier table misses nearly every time and replaces an entry.
void BM_LimiterManyQueriers(benchmark::State& state) {
    AnswerLimiter limiter(AnswerLimits{});
    std::mt19937 random(2);
    std::vector<uint32_t> queriers(100000);
    for (uint32_t& querier : queriers) {
        querier = static_cast<uint32_t>(random());
    }
    std::size_t next = 0;
    uint64_t now = 0;
    for (auto _ : state) {
        QuerierState& budget = limiter.Begin(queriers[next++ % queriers.size()], now++ / 64);
        benchmark::DoNotOptimize(limiter.Take(budget, 80));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LimiterManyQueriers);

// Queries handled per second by a responder with the default budgets and one device with a
// 1,300-byte description, from 5,000 addresses in turn, in batches that its receive buffer
// holds. Counters: bytes out per byte in, and answers sent per query.
void BM_ResponderFlood(benchmark::State& state) {
    Responder responder;
    const std::string device = "port=80&descr=" + std::string(1300, 'x');
    static_cast<void>(responder.AddDevice(device.c_str(), 0));
    ResponderConfig config;
    config.queryPort = 0;
    config.defaultResponsePort = 9;
    config.socketOptions = {"bind:127.0.0.1"};
    if (responder.Open(config) != 0) {
        state.SkipWithError("the responder could not start on loopback");
        return;
    }
    std::thread serving([&] { responder.Run(); });
    test::ForgedSender flood;
    const std::string query = "ORVQ_dp_vers=1";
    const uint64_t BATCH = 100;
    uint64_t sent = 0;
    for (auto _ : state) {
        for (uint64_t i = 0; i < BATCH; ++i, ++sent) {
            const auto k = static_cast<uint32_t>(sent % 5000);
            static_cast<void>(flood.Send(AddressFromOctets(127, 1, static_cast<uint8_t>(k / 250),
                                                           static_cast<uint8_t>(k % 250 + 1)),
                                         query, responder.QueryPort()));
        }
        if (!responder.WaitForQueries(sent, 10000)) {
            state.SkipWithError("the responder fell behind by ten seconds");
            break;
        }
    }
    responder.Stop();
    serving.join();
    state.SetItemsProcessed(static_cast<int64_t>(sent));
    state.counters["out_per_in"] =
        static_cast<double>(responder.BytesSent()) / static_cast<double>(sent * query.size());
    state.counters["answers_per_query"] =
        static_cast<double>(responder.AnswersSent()) / static_cast<double>(sent);
}
BENCHMARK(BM_ResponderFlood)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace orvdsc

BENCHMARK_MAIN();
