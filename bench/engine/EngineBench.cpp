// Figures of the discovery engine: the known-device path against a bare receive loop over the
// same loopback traffic, the new-device path, the expiry pass, memory per endpoint and the
// wake-ups of an idle worker.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "ThreadWakeups.h"
#include "discovery/engine/DatagramBatch.h"
#include "discovery/engine/Discoverer.h"
#include "discovery/engine/EngineRandom.h"
#include "discovery/engine/SocketUtil.h"
#include "engine/DiscovererTestPeer.h"

namespace orvdsc {
namespace {

using test::DiscovererTestPeer;
using Clock = std::chrono::steady_clock;

// The cheapest application: endpoints that do nothing when added or changed.
class BenchEndpoint : public Endpoint {
  public:
    using Endpoint::Endpoint;
    void OnAdded() override {}
    void OnChanged() override {}
};

class BenchDiscoverer : public Discoverer {
  public:
    explicit BenchDiscoverer(const DiscoveryConfig& configuration) : Discoverer(configuration) {}
    Endpoint* CreateEndpoint(uint32_t address, uint32_t port, AttrList& attributes) override {
        auto* endpoint = new BenchEndpoint(attributes, address, port);
        attributes = nullptr;
        return endpoint;
    }
    void OnEndpointExpired(Endpoint* endpoint) override { delete endpoint; }
};

DiscoveryConfig BenchConfig() {
    DiscoveryConfig config = ShippingDiscoveryDefaults();
    config.expirySeconds = 3600;
    // The devices here are many ports of one address or many addresses; the paths measured are
    // those of admitted devices, so the caps stay out of the way (BM_MemoryOfAFlood has them).
    config.maxEndpoints = UINT32_MAX;
    config.maxEndpointsPerAddress = UINT32_MAX;
    return config;
}

std::string Answer(uint32_t port) {
    return "ORVPport=" + std::to_string(port) +
           "&_dp_vers=1&scheme=https&descr=Lab%20printer&class=printer";
}

void Feed(Discoverer& discoverer, const std::string& answer, uint32_t address) {
    DiscovererTestPeer(discoverer)
        .Answer(answer.data(), static_cast<uint32_t>(answer.size()), address);
}

const uint32_t LOOPBACK = AddressFromOctets(127, 0, 0, 1);

// Queues the next `batch` answers (round the list) on the loopback socket at `port`.
void SendAnswers(UdpChannel& sender, const std::vector<std::string>& answers, std::size_t& next,
                 int batch, uint16_t port) {
    for (int i = 0; i < batch; ++i, ++next) {
        const std::string& answer = answers[next % answers.size()];
        static_cast<void>(
            sender.SendTo(answer.data(), static_cast<uint32_t>(answer.size()), LOOPBACK, port));
    }
    // Loopback delivery may finish in a soft interrupt after the sends return; both loops
    // start on a complete queue, so neither pays for waiting on the sender.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
}

// The bare loop: one recvfrom per datagram, with the sender's address.
void DrainBare(UdpChannel& channel, std::vector<char>& buffer, uint32_t length, int batch) {
    for (int i = 0; i < batch; ++i) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        recvfrom(channel.NativeSocket(), buffer.data(), length, 0,
                 reinterpret_cast<sockaddr*>(&from), &fromSize);
    }
}

// The worker's intake at `stage` (see below) over `batch` datagrams; returns those handled.
int64_t DrainByEngine(DiscovererTestPeer& peer, DatagramBatch& fetched, int batch, int64_t stage,
                      uint32_t queryInterval) {
    int64_t handled = 0;
    if (stage == 0) {
        for (int got = 0; got < batch;) {
            if (peer.Channel().ReceiveBatch(fetched, 1, nullptr) != 0) {
                break;
            }
            got += static_cast<int>(fetched.filled);
            handled += fetched.filled;
        }
        return handled;
    }
    for (int i = 0; i < batch; ++i) {
        uint32_t timeout = DrawReceiveTimeout(queryInterval);
        if (peer.TakeAndHandle(timeout) == DiscovererTestPeer::Intake::DATAGRAM) {
            ++handled;
        }
        if (stage > 1) {
            peer.ExpireSome();
        }
    }
    return handled;
}

// Answers of `devices` known devices are queued on a loopback socket in batches; each batch is
// drained once by a bare loop of one recvfrom per datagram (with the sender's address, as the
// engine needs it) and once by the worker's own intake. Only the draining is timed. The stage
// argument says how much of the worker runs: 0 the channel's batched fetch alone, 1 the
// worker's step (fetch into the ring, recognition, look-up, refresh, counting), 2 with the
// expiry pass as well (the worker's real iteration).
void BM_KnownDevicePathVersusBareReceive(benchmark::State& state) {
    const uint32_t devices = 1000;
    const int batch = static_cast<int>(state.range(0));
    DiscoveryConfig config = BenchConfig();
    BenchDiscoverer discoverer(config);
    DiscovererTestPeer peer(discoverer);
    std::vector<char> buffer(config.bufferSize);
    peer.SetDatagramBuffer(buffer.data());
    if (!peer.AllocateIntake()) {
        state.SkipWithError("no memory for the intake");
        return;
    }
    UdpChannel& channel = peer.Channel();
    const char* const options[] = {"bind:127.0.0.1", "rcvbuf:4194304", nullptr};
    uint16_t port = 0;
    if (channel.Open(port, options) != 0) {
        state.SkipWithError("cannot open the loopback socket");
        return;
    }
    static_cast<void>(channel.ReportArrivalAndOverflow()); // as the engine's start does
    UdpChannel sender;
    uint16_t senderPort = 0;
    static_cast<void>(sender.Open(senderPort, options));
    std::vector<std::string> answers;
    for (uint32_t device = 1; device <= devices; ++device) {
        answers.push_back(Answer(device));
        Feed(discoverer, answers.back(), LOOPBACK);
    }
    std::size_t next = 0;
    DatagramBatch fetched;
    if (!fetched.Allocate(DatagramBatch::MAX_COUNT, config.bufferSize)) {
        state.SkipWithError("no memory for a batch");
        return;
    }
    double bareSeconds = 0;
    double engineSeconds = 0;
    int64_t handled = 0;
    for (auto _ : state) {
        SendAnswers(sender, answers, next, batch, port);
        auto start = Clock::now();
        DrainBare(channel, buffer, config.bufferSize - 1, batch);
        auto middle = Clock::now();
        SendAnswers(sender, answers, next, batch, port);
        auto engineStart = Clock::now();
        handled += DrainByEngine(peer, fetched, batch, state.range(1), config.queryInterval);
        auto end = Clock::now();
        bareSeconds += std::chrono::duration<double>(middle - start).count();
        engineSeconds += std::chrono::duration<double>(end - engineStart).count();
        state.SetIterationTime(std::chrono::duration<double>(end - engineStart).count());
    }
    const double count = static_cast<double>(state.iterations()) * batch;
    state.counters["bare_per_s"] = count / bareSeconds;
    state.counters["engine_per_s"] = count / engineSeconds;
    state.counters["ratio"] = bareSeconds / engineSeconds;
    state.counters["handled"] = static_cast<double>(handled);
    state.SetItemsProcessed(static_cast<int64_t>(count));
    peer.DiscardAll();
}
BENCHMARK(BM_KnownDevicePathVersusBareReceive)
    ->ArgNames({"batch", "stage"})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Args({1024, 2})
    ->UseManualTime()
    ->MinTime(1.0);

// The known-device path without the socket: parse, look-up, refresh of an unchanged answer.
void BM_KnownDeviceHandleAnswer(benchmark::State& state) {
    DiscoveryConfig config = BenchConfig();
    BenchDiscoverer discoverer(config);
    std::vector<char> buffer(config.bufferSize);
    DiscovererTestPeer(discoverer).SetDatagramBuffer(buffer.data());
    std::vector<std::string> answers;
    for (uint32_t device = 1; device <= 1000; ++device) {
        answers.push_back(Answer(device));
        Feed(discoverer, answers.back(), LOOPBACK);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        Feed(discoverer, answers[next++ % answers.size()], LOOPBACK);
    }
    state.SetItemsProcessed(state.iterations());
    DiscovererTestPeer(discoverer).DiscardAll();
}
BENCHMARK(BM_KnownDeviceHandleAnswer);

// New devices with the cheapest endpoint: parse, miss, create, insert, OnAdded.
void BM_NewDevicePath(benchmark::State& state) {
    DiscoveryConfig config = BenchConfig();
    BenchDiscoverer discoverer(config);
    std::vector<char> buffer(config.bufferSize);
    DiscovererTestPeer(discoverer).SetDatagramBuffer(buffer.data());
    const std::string answer = Answer(80);
    uint32_t address = 0;
    uint32_t inTable = 0;
    for (auto _ : state) {
        Feed(discoverer, answer, ++address);
        if (++inTable == 10000) {
            state.PauseTiming();
            DiscovererTestPeer(discoverer).DiscardAll();
            inTable = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    DiscovererTestPeer(discoverer).DiscardAll();
}
BENCHMARK(BM_NewDevicePath);

// One bounded expiry pass over a table of 10,000 live endpoints (stage 0), and the worker's
// ExpireSome between answers once the second has been swept (stage 1). A sweep of the whole
// table takes 10,000 / 16 passes.
void BM_ExpireSome(benchmark::State& state) {
    DiscoveryConfig config = BenchConfig();
    BenchDiscoverer discoverer(config);
    DiscovererTestPeer peer(discoverer);
    std::vector<char> buffer(config.bufferSize);
    peer.SetDatagramBuffer(buffer.data());
    const auto endpoints = static_cast<uint32_t>(state.range(0));
    for (uint32_t i = 1; i <= endpoints; ++i) {
        Feed(discoverer, Answer(80), i);
    }
    const std::time_t now = std::time(nullptr);
    for (auto _ : state) {
        if (state.range(1) == 0) {
            peer.ExpireSomeAt(now);
        } else {
            peer.ExpireSome();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["passes_per_sweep"] =
        static_cast<double>(endpoints + ExpirySweep::BUDGET - 1) / ExpirySweep::BUDGET;
    peer.DiscardAll();
}
BENCHMARK(BM_ExpireSome)->ArgNames({"endpoints", "stage"})->Args({10000, 0})->Args({10000, 1});

// Heap held per endpoint in the table, for a typical answer of five fields.
void BM_MemoryPerEndpoint(benchmark::State& state) {
    const uint32_t endpoints = 10000;
    for (auto _ : state) {
        DiscoveryConfig config = BenchConfig();
        BenchDiscoverer discoverer(config);
        std::vector<char> buffer(config.bufferSize);
        DiscovererTestPeer(discoverer).SetDatagramBuffer(buffer.data());
        const std::string answer = Answer(443);
        size_t before = mallinfo2().uordblks;
        for (uint32_t i = 1; i <= endpoints; ++i) {
            Feed(discoverer, answer, i);
        }
        size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_endpoint"] = static_cast<double>(after - before) / endpoints;
        state.counters["object_bytes"] = sizeof(BenchEndpoint);
        DiscovererTestPeer(discoverer).DiscardAll();
    }
}
BENCHMARK(BM_MemoryPerEndpoint)->Iterations(1);

// 100,000 fake devices, each answering once from an address of its own, fed to HandleAnswer:
// the engine's heap afterwards and the time per answer, with the default caps (caps_off 0) and
// with caps too large to matter (caps_off 1).
void BM_MemoryOfAFlood(benchmark::State& state) {
    const uint32_t devices = 100000;
    for (auto _ : state) {
        DiscoveryConfig config = BenchConfig();
        if (state.range(0) == 0) {
            config.maxEndpoints = DiscoveryConfig::DEFAULT_MAX_ENDPOINTS;
            config.maxEndpointsPerAddress = DiscoveryConfig::DEFAULT_MAX_ENDPOINTS_PER_ADDRESS;
        }
        BenchDiscoverer discoverer(config);
        std::vector<char> buffer(config.bufferSize);
        DiscovererTestPeer(discoverer).SetDatagramBuffer(buffer.data());
        const std::string answer = Answer(443);
        const size_t before = mallinfo2().uordblks;
        const auto start = Clock::now();
        for (uint32_t i = 1; i <= devices; ++i) {
            Feed(discoverer, answer, htonl(0x0A000000u + i)); // 10.0.0.1 onwards
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const size_t after = mallinfo2().uordblks;
        state.counters["heap_MiB"] = static_cast<double>(after - before) / (1024.0 * 1024.0);
        state.counters["endpoints"] = discoverer.EndpointCount();
        state.counters["refused"] = static_cast<double>(discoverer.Counters().overTotalCap.load());
        state.counters["ns_per_answer"] = seconds * 1e9 / devices;
        DiscovererTestPeer(discoverer).DiscardAll();
    }
}
BENCHMARK(BM_MemoryOfAFlood)->ArgNames({"caps_off"})->Arg(0)->Arg(1)->Iterations(1);

// An idle worker on loopback (nobody answers) with the default pacing: every wake-up of its
// thread over ten seconds, counted by the kernel.
void BM_IdleWorkerWakeups(benchmark::State& state) {
    for (auto _ : state) {
        UdpChannel sink;
        uint16_t sinkPort = 0;
        const char* const options[] = {"bind:127.0.0.1", nullptr};
        static_cast<void>(sink.Open(sinkPort, options));
        DiscoveryConfig config = BenchConfig();
        config.socketOptions = options;
        config.queryAddress = "127.0.0.1";
        config.queryPort = sinkPort;
        config.responsePort = 0;
        BenchDiscoverer discoverer(config);
        std::set<std::string> before = bench::Tasks();
        if (!discoverer.CreateExitEvent() || discoverer.StartEngine() != 0) {
            state.SkipWithError("cannot start the engine");
            return;
        }
        std::string worker;
        for (const std::string& task : bench::Tasks()) {
            if (before.count(task) == 0) {
                worker = task;
            }
        }
        const long start = bench::VoluntarySwitches(worker);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const long end = bench::VoluntarySwitches(worker);
        discoverer.StopEngine();
        state.counters["wakeups_per_minute"] = static_cast<double>(end - start) * 6;
        state.SetIterationTime(10);
    }
}
BENCHMARK(BM_IdleWorkerWakeups)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace orvdsc

BENCHMARK_MAIN();
