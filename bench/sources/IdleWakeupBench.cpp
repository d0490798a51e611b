#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <map>
#include <memory>

#include "BenchWorld.h"
#include "Instruments.h"
#include "discovery/client/ContentStore.h"
#include "discovery/client/EngineDiscoveryControl.h"
#include "discovery/client/ProgramContent.h"
#include "discovery/client/gtk/WindowDiscovery.h"
#include "discovery/engine/DiscoveryLifecycle.h"
#include "sources/LoopWait.h"

// Wake-ups on an idle network: the devices stay published and nothing changes. The window's
// discovery with only the engine, against the window's discovery with the engine and both
// sources, each counted over the same period after the first rows have settled: the main
// loop's wake-ups (returns from a poll that could block) and the context switches of every
// thread of the process (the engine's worker, GLib's and the libraries' own threads).
namespace orvdsc::test {
namespace {

struct SwitchTotals {
    double voluntary = 0;
    double involuntary = 0;
};

// The switches between two readings; a thread that appeared in between counts whole.
SwitchTotals SwitchesBetween(const std::map<int, ThreadSwitches>& before,
                             const std::map<int, ThreadSwitches>& after, bool trace) {
    SwitchTotals totals;
    for (const auto& [id, now] : after) {
        auto found = before.find(id);
        const ThreadSwitches then = found != before.end() ? found->second : ThreadSwitches{};
        const auto voluntary = static_cast<double>(now.voluntary - then.voluntary);
        const auto involuntary = static_cast<double>(now.involuntary - then.involuntary);
        totals.voluntary += voluntary;
        totals.involuntary += involuntary;
        if (trace) {
            std::fprintf(stderr, "  thread %d %-16s voluntary %6.0f involuntary %6.0f\n", id,
                         now.name.c_str(), voluntary, involuntary);
        }
    }
    return totals;
}

void RunFor(double seconds) {
    RunUntil(
        g_main_context_default(), [] { return false; }, seconds);
}

void BM_IdleWakeups(benchmark::State& state) {
    const bool withSources = state.range(0) != 0;
    const auto seconds = static_cast<double>(state.range(1));
    const bool trace = g_getenv("BENCH_TRACE") != nullptr;
    ContentStore content(GetProgramContent());
    RecordingPoster poster;
    for (auto _ : state) {
        std::unique_ptr<DiscoveryControl> discovery;
        if (withSources) {
            discovery = std::make_unique<WindowDiscovery>(content, poster);
        } else {
            discovery = std::make_unique<EngineDiscoveryControl>(content, poster);
        }
        if (!InitSockets() || !discovery->StartDiscovery()) {
            state.SkipWithError("discovery did not start");
            return;
        }
        if (withSources && !RunUntil(
                               g_main_context_default(),
                               [&] {
                                   return poster.AddedWith(World().dnsSdName) &&
                                          poster.AddedWith(World().ssdpName);
                               },
                               20)) {
            state.SkipWithError("the devices' rows did not come within 20 s");
            return;
        }
        RunFor(seconds >= 10 ? 5 : 1); // the sources' first searches and answers end
        const std::map<int, ThreadSwitches> before = ReadThreadSwitches();
        const gint64 start = g_get_monotonic_time();
        LoopWakeCounter counter(g_main_context_default());
        RunFor(seconds);
        const auto wakeups = static_cast<double>(counter.Count());
        const double minutes = static_cast<double>(g_get_monotonic_time() - start) / 60e6;
        const SwitchTotals switches = SwitchesBetween(before, ReadThreadSwitches(), trace);
        discovery->StopDiscovery();
        poster.Clear();
        state.SetIterationTime(minutes * 60);
        state.counters["loop_wakeups_per_min"] = wakeups / minutes;
        state.counters["voluntary_cs_per_min"] = switches.voluntary / minutes;
        state.counters["involuntary_cs_per_min"] = switches.involuntary / minutes;
    }
}

// {0: the engine only, 1: the engine and both sources} x seconds counted. A minute for the
// figures; two seconds for the short run.
BENCHMARK(BM_IdleWakeups)
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 60})
    ->Args({1, 60})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace orvdsc::test
