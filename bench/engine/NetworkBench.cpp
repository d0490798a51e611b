// Figures of the engine with its shipping defaults, measured inside a private network namespace
// (root only): 5,000 devices answering one query at once, with the shipping receive buffer and
// with one capped at the system's usual maximum; and the wake-ups of an idle worker that queries
// on two interfaces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "PrivateNetwork.h"
#include "ThreadWakeups.h"
#include "discovery/engine/Discoverer.h"
#include "discovery/engine/Endpoint.h"
#include "discovery/engine/SocketUtil.h"

namespace orvdsc {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int DEVICES = 5000;
constexpr int PER_ADDRESS = 16; // the shipping cap of endpoints per address
constexpr int REPETITIONS = 5;

// Counts the endpoints added and lets a waiter know when all are there.
class CountingDiscoverer : public Discoverer {
  public:
    CountingDiscoverer(const DiscoveryConfig& configuration, int wanted)
        : Discoverer(configuration), target(wanted) {}
    Endpoint* CreateEndpoint(uint32_t address, uint32_t port, AttrList& attributes) override;
    void OnEndpointExpired(Endpoint* endpoint) override { delete endpoint; }

    void Added() {
        if (++added == target) {
            roundsAtEnd = Diagnosis().queryRounds;
            std::lock_guard<std::mutex> lock(mutex);
            done = Clock::now();
            finished.notify_all();
        }
    }
    // The time at which the last endpoint was added, or nothing within `limit`.
    bool WaitForAll(std::chrono::seconds limit, Clock::time_point& at) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, limit, [&] { return added.load() >= target; })) {
            return false;
        }
        at = done;
        return true;
    }

    std::atomic<int> added{0};
    std::atomic<uint64_t> roundsAtEnd{0};

  private:
    const int target;
    std::mutex mutex;
    std::condition_variable finished;
    Clock::time_point done;
};

class CountingEndpoint : public Endpoint {
  public:
    CountingEndpoint(CountingDiscoverer& discoverer, AttrList answer, uint32_t source,
                     uint32_t answerPort)
        : Endpoint(answer, source, answerPort), owner(discoverer) {}
    void OnAdded() override { owner.Added(); }
    void OnChanged() override {}

  private:
    CountingDiscoverer& owner;
};

Endpoint* CountingDiscoverer::CreateEndpoint(uint32_t address, uint32_t port,
                                             AttrList& attributes) {
    auto* endpoint = new CountingEndpoint(*this, attributes, address, port);
    attributes = nullptr;
    return endpoint;
}

// 5,000 devices on loopback addresses of their own (16 ports each, as the per-address cap
// allows) that answer every query at once, from a socket per address, as fast as the system
// takes them. Notes when the first query came.
class DeviceCrowd {
  public:
    DeviceCrowd() {
        const char* const group[] = {"mcast:238.17.40.9", nullptr};
        uint16_t queryPort = 1176;
        ok = listener.Open(queryPort, group) == 0;
        for (int device = 0, number = 1; device < DEVICES; device += PER_ADDRESS, ++number) {
            int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = AddressFromOctets(127, 1, static_cast<uint8_t>(number / 256),
                                                      static_cast<uint8_t>(number % 256));
            ok = ok && handle >= 0 &&
                 bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
            senders.push_back(handle);
            std::vector<std::string> batch;
            for (int port = 0; port < PER_ADDRESS && device + port < DEVICES; ++port) {
                batch.push_back("ORVPport=" + std::to_string(8000 + port) +
                                "&_dp_vers=1&scheme=http&descr=Device%20" +
                                std::to_string(device + port) + "&class=printer");
            }
            answers.push_back(std::move(batch));
            order.push_back(order.size());
        }
        thread = std::thread([this] { Serve(); });
    }
    ~DeviceCrowd() {
        listener.Wake();
        thread.join();
        for (int handle : senders) {
            close(handle);
        }
    }
    DeviceCrowd(const DeviceCrowd&) = delete;
    DeviceCrowd& operator=(const DeviceCrowd&) = delete;

    bool ok = false;
    std::atomic<bool> queried{false};
    Clock::time_point firstQuery;
    std::atomic<int> queries{0};

  private:
    void Serve() {
        std::vector<char> query(1380);
        for (;;) {
            uint32_t length = 1379;
            uint32_t from = 0;
            uint16_t fromPort = 0;
            int status = listener.Receive(query.data(), length, from, fromPort, 30);
            if (status == 2) {
                return;
            }
            if (status != 0 || length < 4 || std::string(query.data(), 4) != "ORVQ") {
                continue;
            }
            if (!queried.exchange(true)) {
                firstQuery = Clock::now();
            }
            ++queries;
            Answer(from, fromPort);
        }
    }
    void Answer(uint32_t address, uint16_t port) {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = address;
        target.sin_port = htons(port);
        // Devices answer in another order each time, as a network's timing would have it; a
        // fixed order would let the same devices lose every time the buffer overflows.
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t source : order) {
            mmsghdr messages[PER_ADDRESS];
            iovec parts[PER_ADDRESS];
            std::vector<std::string>& batch = answers[source];
            std::shuffle(batch.begin(), batch.end(), random);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                parts[i] = iovec{const_cast<char*>(batch[i].data()), batch[i].size()};
                messages[i] = mmsghdr{};
                messages[i].msg_hdr.msg_name = &target;
                messages[i].msg_hdr.msg_namelen = sizeof target;
                messages[i].msg_hdr.msg_iov = &parts[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            sendmmsg(senders[source], messages, static_cast<unsigned>(batch.size()), 0);
            // Real devices spend none of this host's processor time; should the engine's worker
            // share this thread's core, it gets a turn between the devices' answers.
            std::this_thread::yield();
        }
    }

    UdpChannel listener;
    std::vector<int> senders;
    std::vector<std::vector<std::string>> answers; // of each source address
    std::vector<std::size_t> order;                // of the source addresses in a burst
    std::mt19937 random{2026};
    std::thread thread;
};

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void Report(benchmark::State& state, const char* name, const std::vector<double>& values) {
    const Spread spread = SpreadOf(values);
    state.counters[std::string(name) + "_min"] = spread.min;
    state.counters[std::string(name) + "_median"] = spread.median;
    state.counters[std::string(name) + "_max"] = spread.max;
}

// 5,000 devices answer one query at once; the time from the query to the last device listed,
// and the rounds that took. capped 0: the shipping defaults, whose receive buffer a privileged
// process gets in full (4 MiB); capped 1: the same with the buffer that a process without
// privileges gets where the system's maximum is its usual 212,992 bytes.
void BM_FiveThousandDevicesAnswerAtOnce(benchmark::State& state) {
    const bool capped = state.range(0) != 0;
    std::vector<double> milliseconds;
    std::vector<double> rounds;
    std::vector<double> drops;
    std::string why;
    for (auto _ : state) {
        const bool ran = bench::RunInPrivateNetwork(
            "",
            [&] {
                for (int repetition = 0; repetition < REPETITIONS; ++repetition) {
                    DeviceCrowd crowd;
                    if (!crowd.ok) {
                        why = "the devices could not open their sockets";
                        return;
                    }
                    DiscoveryConfig config = ShippingDiscoveryDefaults();
                    const char* const cappedOptions[] = {"mcast-all:238.17.40.9", "rcvbuf:212992",
                                                         nullptr};
                    if (capped) {
                        config.socketOptions = cappedOptions;
                    }
                    CountingDiscoverer discoverer(config, DEVICES);
                    if (!discoverer.CreateExitEvent() || discoverer.StartEngine() != 0) {
                        why = "the engine did not start";
                        return;
                    }
                    Clock::time_point last;
                    const bool all = discoverer.WaitForAll(std::chrono::seconds(30), last);
                    const DiscoveryDiagnosis diagnosis = discoverer.Diagnosis();
                    discoverer.StopEngine();
                    if (!all) {
                        why = "not every device was listed within 30 seconds: " +
                              std::to_string(discoverer.added.load()) + " listed after " +
                              std::to_string(diagnosis.queryRounds) + " rounds (" +
                              std::to_string(crowd.queries.load()) + " answered), " +
                              std::to_string(diagnosis.receiveOverflow) + " dropped";
                        return;
                    }
                    milliseconds.push_back(
                        std::chrono::duration<double, std::milli>(last - crowd.firstQuery).count());
                    rounds.push_back(static_cast<double>(discoverer.roundsAtEnd.load()));
                    drops.push_back(static_cast<double>(diagnosis.receiveOverflow));
                    state.counters["buffer_bytes"] = diagnosis.receiveBufferBytes;
                }
            },
            why);
        if (!ran || !why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    Report(state, "ms", milliseconds);
    Report(state, "rounds", rounds);
    Report(state, "dropped", drops);
}
BENCHMARK(BM_FiveThousandDevicesAnswerAtOnce)
    ->ArgNames({"capped"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// An idle worker with the shipping defaults on two links that nobody answers on: every wake-up
// of its thread over ten seconds, counted by the kernel, against the query rounds it sent. One
// wake-up per round, whatever the number of interfaces, is the goal: the interface watch and the
// per-interface sends add none.
void BM_IdleWorkerWakeupsOnTwoInterfaces(benchmark::State& state) {
    const char* setup =
        "ip link add lnka type veth peer name lnka-p && ip link add lnkb type veth peer name "
        "lnkb-p && ip addr add 10.1.0.1/24 dev lnka && ip addr add 10.2.0.1/24 dev lnkb && "
        "ip link set lnka up && ip link set lnka-p up && ip link set lnkb up && "
        "ip link set lnkb-p up";
    std::string why;
    for (auto _ : state) {
        const bool ran = bench::RunInPrivateNetwork(
            setup,
            [&] {
                const DiscoveryConfig config = ShippingDiscoveryDefaults();
                CountingDiscoverer discoverer(config, 1);
                const std::set<std::string> before = bench::Tasks();
                if (!discoverer.CreateExitEvent() || discoverer.StartEngine() != 0) {
                    why = "the engine did not start";
                    return;
                }
                std::string worker;
                for (const std::string& task : bench::Tasks()) {
                    if (before.count(task) == 0) {
                        worker = task;
                    }
                }
                const long start = bench::VoluntarySwitches(worker);
                const uint64_t roundsBefore = discoverer.Diagnosis().queryRounds;
                std::this_thread::sleep_for(std::chrono::seconds(10));
                const long end = bench::VoluntarySwitches(worker);
                const DiscoveryDiagnosis diagnosis = discoverer.Diagnosis();
                discoverer.StopEngine();
                uint32_t queried = 0;
                for (const InterfaceDiagnosis& entry : diagnosis.interfaces) {
                    queried += entry.queried ? 1 : 0;
                }
                state.counters["wakeups_per_minute"] = static_cast<double>(end - start) * 6;
                state.counters["rounds_per_minute"] =
                    static_cast<double>(diagnosis.queryRounds - roundsBefore) * 6;
                state.counters["queries_per_round"] =
                    diagnosis.queryRounds > 0 ? static_cast<double>(diagnosis.Total().queriesSent) /
                                                    static_cast<double>(diagnosis.queryRounds)
                                              : 0;
                state.counters["interfaces"] = queried;
            },
            why);
        if (!ran || !why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(10);
    }
}
BENCHMARK(BM_IdleWorkerWakeupsOnTwoInterfaces)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace orvdsc
