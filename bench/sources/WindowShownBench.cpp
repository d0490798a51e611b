#include "WindowShownBench.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BareLookups.h"
#include "BenchWorld.h"
#include "Instruments.h"
#include "PageInsertClock.h"
#include "discovery/client/ProgramContent.h"
#include "discovery/client/ShowCommands.h"
#include "discovery/client/gtk/ShellApplication.h"
#include "discovery/engine/DiscoveryLifecycle.h"
#include "sources/LoopWait.h"

// The first DNS-SD and SSDP device of a search in the real window, from the moment its source
// first hears of it to its row's element in the live DOM of the WebKit view, against the bare
// resolution round trip of the same device. Each iteration is one search as F5 makes it: a new
// start page, then the window's discovery with its engine and both sources made anew, the
// devices already published.
namespace orvdsc::test {
namespace {

bool StartPageReady(ShellApplication& app) {
    WebKitWebView* view = app.Window()->View();
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && std::strcmp(uri, "orvdsc:root") == 0 &&
           !webkit_web_view_is_loading(view);
}

// The program's window over the shipping content, its start page loaded and discovery
// started; null when it did not start.
std::unique_ptr<ShellApplication> StartWindow() {
    auto app = std::make_unique<ShellApplication>(GetProgramContent());
    GMainContext* context = g_main_context_default();
    if (!app->Start(nullptr, nullptr, SHOW_DEFAULT) ||
        !RunUntil(
            context, [&] { return StartPageReady(*app); }, 30) ||
        !RunUntil(
            context, [] { return CurrentDiscoverer() != nullptr; }, 30)) {
        return nullptr;
    }
    return app;
}

// The figures of one benchmark run, in milliseconds, one entry per timed search.
struct DomSamples {
    std::vector<double> inDom;      // first event -> the element in the page (the page's clock)
    std::vector<double> told;       // first event -> the UI process told of it
    std::vector<double> trips;      // the bare round trip
    std::vector<double> ratios;     // inDom / trip
    std::vector<double> toldRatios; // told / trip
    int misses = 0;
};

void ReportDomSamples(benchmark::State& state, DomSamples samples) {
    ReportSpread(state, "dom_ms", std::move(samples.inDom));
    ReportSpread(state, "told_ms", std::move(samples.told));
    ReportSpread(state, "trip_ms", std::move(samples.trips));
    ReportSpread(state, "ratio", std::move(samples.ratios));
    ReportSpread(state, "ratio_told", std::move(samples.toldRatios));
    state.counters["searches_without_row"] = samples.misses;
}

void MeasureInDom(benchmark::State& state, ServiceSource source, const std::string& tag,
                  const RoundTrip& roundTrip) {
    GMainContext* context = g_main_context_default();
    FirstHeardClock heardClock;
    std::unique_ptr<ShellApplication> app = StartWindow();
    if (!app) {
        state.SkipWithError("the window did not start");
        return;
    }
    PageInsertClock pageClock(app->Window()->View());
    DomSamples samples;
    for (auto _ : state) {
        heardClock.Clear();
        pageClock.Clear();
        app->Window()->NewSearch();
        // A generous limit: a search that shows nothing is counted, never an error.
        RunUntil(
            context, [&] { return pageClock.FirstWith(tag).has_value(); }, 30);
        const std::optional<gint64> heard = heardClock.EarliestWith(source, tag);
        const std::optional<PageInsertClock::Insertion> shown = pageClock.FirstWith(tag);
        if (!heard || !shown) {
            ++samples.misses;
            continue;
        }
        const std::optional<double> trip = roundTrip();
        if (!trip) {
            state.SkipWithError("no round trip");
            return;
        }
        const double inDomMs = static_cast<double>(shown->inPage - *heard) / 1000.0;
        const double toldMs = static_cast<double>(shown->told - *heard) / 1000.0;
        state.SetIterationTime(inDomMs / 1000.0);
        samples.inDom.push_back(inDomMs);
        samples.told.push_back(toldMs);
        samples.trips.push_back(*trip);
        samples.ratios.push_back(inDomMs / *trip);
        samples.toldRatios.push_back(toldMs / *trip);
        if (g_getenv("BENCH_TRACE") != nullptr) {
            std::fprintf(stderr, "%s: in DOM %.3f ms, told %.3f ms, round trip %.3f ms (%s)\n",
                         tag.c_str(), inDomMs, toldMs, *trip, shown->id.c_str());
        }
    }
    ReportDomSamples(state, std::move(samples));
}

void BM_FirstInDom(benchmark::State& state, ServiceSource source, const std::string& tag) {
    PlainAvahiClient avahi;
    const std::optional<RoundTrip> roundTrip = BareRoundTrip(source, avahi);
    if (!roundTrip) {
        state.SkipWithError("no Avahi client");
        return;
    }
    MeasureInDom(state, source, tag, *roundTrip);
}

} // namespace

void RegisterWindowBenchmarks() {
    struct Case {
        const char* name;
        ServiceSource source;
        std::string tag;
    };
    for (const Case& one : {Case{"BM_DnsSdFirstInDom", ServiceSource::DnsSd, World().dnsSdName},
                            Case{"BM_SsdpFirstInDom", ServiceSource::Ssdp, World().ssdpName}}) {
        // Twenty searches for the figures; three for the short run that keeps them working.
        for (const int searches : {3, 20}) {
            benchmark::RegisterBenchmark(one.name, BM_FirstInDom, one.source, one.tag)
                ->Arg(searches)
                ->Iterations(searches)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace orvdsc::test
