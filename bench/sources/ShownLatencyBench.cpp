#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "BareLookups.h"
#include "BenchWorld.h"
#include "Instruments.h"
#include "discovery/client/ContentStore.h"
#include "discovery/client/ProgramContent.h"
#include "discovery/client/gtk/WindowDiscovery.h"
#include "sources/LoopWait.h"

// The first DNS-SD and SSDP device of a search, from the moment its source first hears of it to
// its row's WMU_EP_ADDED, against the bare resolution round trip of the same device in the same
// run. Each iteration is one search as the window makes it (F5): the window's discovery over the
// shipping content, its engine and both sources made anew, the devices already published.
namespace orvdsc::test {
namespace {

void MeasureShown(benchmark::State& state, ServiceSource source, const std::string& tag,
                  const RoundTrip& roundTrip) {
    GMainContext* context = g_main_context_default();
    ContentStore content(GetProgramContent());
    RecordingPoster poster;
    FirstHeardClock clock;
    WindowDiscovery discovery(content, poster);
    if (!discovery.InitSockets()) {
        state.SkipWithError("no sockets");
        return;
    }
    std::vector<double> shown;
    std::vector<double> trips;
    std::vector<double> ratios;
    int misses = 0;
    for (auto _ : state) {
        poster.Clear();
        clock.Clear();
        if (!discovery.StartDiscovery()) {
            state.SkipWithError("discovery did not start");
            return;
        }
        RunUntil(
            context, [&] { return poster.AddedWith(tag).has_value(); }, 20);
        const std::optional<gint64> heard = clock.EarliestWith(source, tag);
        const std::optional<gint64> posted = poster.AddedWith(tag);
        discovery.StopDiscovery();
        if (!heard || !posted) {
            // A search without the row (the library could not make a context, say) is counted,
            // not timed; the next search tries again.
            ++misses;
            continue;
        }
        const std::optional<double> trip = roundTrip();
        if (!trip) {
            state.SkipWithError("no round trip");
            return;
        }
        const double shownMs = static_cast<double>(*posted - *heard) / 1000.0;
        state.SetIterationTime(shownMs / 1000.0);
        shown.push_back(shownMs);
        trips.push_back(*trip);
        ratios.push_back(shownMs / *trip);
        if (g_getenv("BENCH_TRACE") != nullptr) {
            std::fprintf(stderr, "%s: shown %.3f ms, round trip %.3f ms\n", tag.c_str(), shownMs,
                         *trip);
        }
    }
    ReportSpread(state, "shown_ms", shown);
    ReportSpread(state, "trip_ms", trips);
    ReportSpread(state, "ratio", ratios);
    state.counters["searches_without_row"] = misses;
}

void BM_FirstShown(benchmark::State& state, ServiceSource source, const std::string& tag) {
    PlainAvahiClient avahi;
    const std::optional<RoundTrip> roundTrip = BareRoundTrip(source, avahi);
    if (!roundTrip) {
        state.SkipWithError("no Avahi client");
        return;
    }
    MeasureShown(state, source, tag, *roundTrip);
}

void BM_DnsSdFirstShown(benchmark::State& state) {
    BM_FirstShown(state, ServiceSource::DnsSd, World().dnsSdName);
}

void BM_SsdpFirstShown(benchmark::State& state) {
    BM_FirstShown(state, ServiceSource::Ssdp, World().ssdpName);
}

// Twenty searches for the figures; three for the short run that keeps them working.
BENCHMARK(BM_DnsSdFirstShown)
    ->Arg(3)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DnsSdFirstShown)
    ->Arg(20)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SsdpFirstShown)->Arg(3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SsdpFirstShown)
    ->Arg(20)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvdsc::test
