#include "E2eSupport.h"
#include "discovery/client/InstancePolicy.h"
#include "discovery/client/WindowMessages.h"
#include "discovery/client/gtk/ShellApplication.h"
#include "discovery/engine/DiscoveryLifecycle.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The window over the loopback content (queries to 127.0.0.1:41176 every second), devices
// answering from a responder on loopback. Run under xvfb-run; each figure is wall-clock time
// measured around the real main loop.
namespace orvdsc::test {
namespace {

constexpr char ENDPOINT_COUNT[] = "document.querySelectorAll('body > div[id^=\"ep_\"]').length";

int EndpointCount(WebKitWebView* view) {
    return std::atoi(Evaluate(view, ENDPOINT_COUNT).value_or("-1").c_str());
}

bool PageReady(ShellApplication& app) {
    const char* uri = webkit_web_view_get_uri(app.Window()->View());
    return uri != nullptr && std::strcmp(uri, "orvdsc:root") == 0 &&
           !webkit_web_view_is_loading(app.Window()->View());
}

// The sum of the values behind each of `keys` in a /proc file of memory figures, in MiB.
double MemoryMiB(const std::string& file, std::initializer_list<const char*> keys) {
    std::ifstream in(file);
    std::string word;
    double kib = 0;
    while (in >> word) {
        for (const char* key : keys) {
            if (word == key) {
                double value = 0;
                in >> value;
                kib += value;
            }
        }
    }
    return kib / 1024.0;
}

// Resident memory of this process (the window's UI process), in MiB.
double ResidentMiB() {
    return MemoryMiB("/proc/self/status", {"VmRSS:"});
}

// Memory of this process's children (the web engine's web and network processes), in MiB:
// resident, or with `unique` only their private pages (what their ending would give back; the
// web engine's libraries, which the UI process maps as well, are left out).
double ChildrenMiB(bool unique = false) {
    double total = 0;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    const std::string parent = std::to_string(getpid());
    for (const char* name = g_dir_read_name(proc); name != nullptr; name = g_dir_read_name(proc)) {
        const std::string dir = std::string("/proc/") + name;
        std::ifstream stat(dir + "/stat");
        std::string pid, comm, state, ppid;
        if (stat >> pid >> comm >> state >> ppid && ppid == parent) {
            total += unique ? MemoryMiB(dir + "/smaps_rollup", {"Private_Clean:", "Private_Dirty:"})
                            : MemoryMiB(dir + "/status", {"VmRSS:"});
        }
    }
    g_dir_close(proc);
    return total;
}

// Records the longest gap between dispatches of a 1 ms timer: how long the main loop was kept
// from serving anything else.
class StallProbe {
  public:
    StallProbe() : last(g_get_monotonic_time()) {
        source = g_timeout_add_full(G_PRIORITY_HIGH, 1, Tick, this, nullptr);
    }
    ~StallProbe() { g_source_remove(source); }
    double LongestMs() const { return static_cast<double>(longest) / 1000.0; }

  private:
    static gboolean Tick(gpointer data) {
        auto* self = static_cast<StallProbe*>(data);
        const gint64 now = g_get_monotonic_time();
        self->longest = std::max(self->longest, now - self->last);
        self->last = now;
        return G_SOURCE_CONTINUE;
    }
    gint64 last;
    gint64 longest = 0;
    guint source = 0;
};

void BM_LaunchToFirstDevice(benchmark::State& state) {
    LoopbackDevices devices(DeviceList{{"port=8080&descr=Bench%20device", "127.0.0.2"}});
    if (devices.Start() != 0) {
        state.SkipWithError("the responder could not start on loopback");
        return;
    }
    for (auto _ : state) {
        const gint64 start = g_get_monotonic_time();
        auto app = std::make_unique<ShellApplication>(GetProgramContent());
        if (!app->Start(nullptr, nullptr, SHOW_DEFAULT)) {
            state.SkipWithError("the window did not start");
            return;
        }
        WebKitWebView* view = app->Window()->View();
        if (!RunUntil([&] { return EndpointCount(view) >= 1; }, 10000)) {
            state.SkipWithError("no device within 10 s");
            return;
        }
        state.SetIterationTime(static_cast<double>(g_get_monotonic_time() - start) / 1e6);
        app.reset();
    }
}
BENCHMARK(BM_LaunchToFirstDevice)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A window whose start page is ready and whose discovery runs, or null when it did not start.
std::unique_ptr<ShellApplication> StartWindowAndDiscovery() {
    auto app = std::make_unique<ShellApplication>(GetProgramContent());
    if (!app->Start(nullptr, nullptr, SHOW_DEFAULT) ||
        !RunUntil([&] { return PageReady(*app); }, 10000)) {
        return nullptr;
    }
    RunUntil([] { return CurrentDiscoverer() != nullptr; }, 5000);
    return app;
}

void BM_ThousandDevicesTogether(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    DeviceList list;
    for (int i = 0; i < count; ++i) {
        // Sixteen ports per address, the most the engine lists of one address.
        list.emplace_back("port=" + std::to_string(10000 + i) + "&descr=Device%20" +
                              std::to_string(i),
                          "127.0.1." + std::to_string(1 + i / 16));
    }
    double stall = 0;
    double rss = 0;
    for (auto _ : state) {
        std::unique_ptr<ShellApplication> app = StartWindowAndDiscovery();
        if (!app) {
            state.SkipWithError("the window did not start");
            return;
        }
        WebKitWebView* view = app->Window()->View();
        LoopbackDevices devices(list);
        StallProbe probe;
        const gint64 start = g_get_monotonic_time();
        if (devices.Start() != 0) {
            state.SkipWithError("the responder could not start on loopback");
            return;
        }
        gint64 lastPrint = 0;
        if (!RunUntil(
                [&] {
                    const int seen = EndpointCount(view);
                    if (g_getenv("BENCH_TRACE") && g_get_monotonic_time() - lastPrint > 100000) {
                        lastPrint = g_get_monotonic_time();
                        std::fprintf(stderr, "%6.0f ms: %d\n", (lastPrint - start) / 1000.0, seen);
                    }
                    return seen >= count;
                },
                20000)) {
            state.SkipWithError("not all devices arrived within 20 s");
            return;
        }
        state.SetIterationTime(static_cast<double>(g_get_monotonic_time() - start) / 1e6);
        stall = std::max(stall, probe.LongestMs());
        rss = std::max(rss, ResidentMiB());
        devices.Stop();
        app.reset();
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["ui_rss_MiB"] = rss;
}

// The window's own share of a burst: the worker posts `count` WMU_EP_ADDED messages with
// fragments as the endpoint template renders them, all at once, from another thread; measured
// until every element is in the live DOM.
std::string Fragment(int i) {
    const std::string url =
        "http://10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + ":8080/";
    return "<table border=\"0\" width=\"100%\"><tr><td>\n<h2><a href=\"orvdsc:open," + url + "\">" +
           url +
           "</a></h2>\n<table class=\"epattrs\">\n<tr><th>Description:</th><td>"
           "Device " +
           std::to_string(i) + "</td></tr>\n</table>\n</td>\n</tr></table>\n<hr>\n";
}

void BM_ThousandEndpointMessages(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double stall = 0;
    double rss = 0;
    double web = 0;
    int round = 0;
    for (auto _ : state) {
        std::unique_ptr<ShellApplication> app = StartWindowAndDiscovery();
        if (!app) {
            state.SkipWithError("the window did not start");
            return;
        }
        // The start page's own first work (layout, the first spinner frames) is left to finish,
        // so that the figure is the burst's alone.
        RunFor(300);
        WebKitWebView* view = app->Window()->View();
        StallProbe probe;
        const gint64 start = g_get_monotonic_time();
        std::thread worker([&] {
            for (int i = 0; i < count; ++i) {
                WindowMessage added = WindowMessage::EndpointAdded(
                    "ep_B" + std::to_string(round) + "_" + std::to_string(i), Fragment(i));
                static_cast<void>(app->Poster().Post(added));
            }
        });
        worker.join();
        if (!RunUntil([&] { return EndpointCount(view) >= count; }, 20000)) {
            state.SkipWithError("not all elements arrived within 20 s");
            return;
        }
        state.SetIterationTime(static_cast<double>(g_get_monotonic_time() - start) / 1e6);
        stall = std::max(stall, probe.LongestMs());
        rss = std::max(rss, ResidentMiB());
        web = std::max(web, ChildrenMiB());
        ++round;
        app.reset();
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["ui_rss_MiB"] = rss;
    state.counters["web_rss_MiB"] = web;
}
// Posts WMU_EP_ADDED (or, with `remove`, WMU_EP_REMOVED) for `ids` from a worker thread, all
// at once, as a discovery worker that finds a crowd would.
void PostBurst(ShellApplication& app, const std::vector<std::string>& ids, bool remove) {
    std::thread worker([&] {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            WindowMessage message =
                remove ? WindowMessage::EndpointRemoved(ids[i])
                       : WindowMessage::EndpointAdded(ids[i], Fragment(static_cast<int>(i)));
            static_cast<void>(app.Poster().Post(message));
        }
    });
    worker.join();
}

// Runs the main loop until the page operations report `target` changes answered by the web
// process (they are then in the page's DOM); false after 60 s.
bool WaitForChangesDone(ShellApplication& app, std::size_t target) {
    return RunUntil([&] { return app.Page()->ChangesDone() >= target; }, 60000);
}

std::vector<std::string> BurstIds(const std::string& tag, int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back("ep_" + tag + "_" + std::to_string(i));
    }
    return ids;
}

// What BM_DevicesAddedThenRemoved gathers over its rounds: the longest stall, the web
// engine's memory (the largest seen) and the summed burst times.
struct BurstStats {
    double stall = 0;
    double web = 0;
    double webUnique = 0;
    double webBefore = 0;
    double webUniqueBefore = 0;
    double addMs = 0;
    double removeMs = 0;
};

// Raises `rss` and `unique` to the web engine's memory now when it is more.
void SampleWebMemory(double& rss, double& unique) {
    rss = std::max(rss, ChildrenMiB());
    unique = std::max(unique, ChildrenMiB(true));
}

void ReportBurstStats(benchmark::State& state, const BurstStats& stats, int count) {
    const double rounds = static_cast<double>(state.iterations());
    state.counters["add_ms"] = stats.addMs / rounds;
    state.counters["remove_ms"] = stats.removeMs / rounds;
    state.counters["us_per_device"] = (stats.addMs + stats.removeMs) * 1000.0 / rounds / count;
    state.counters["longest_stall_ms"] = stats.stall;
    state.counters["web_rss_MiB"] = stats.web;
    state.counters["web_rss_start_MiB"] = stats.webBefore;
    state.counters["web_private_MiB"] = stats.webUnique;
    state.counters["web_private_start_MiB"] = stats.webUniqueBefore;
}

// Devices added and then removed in bursts of `count`, as a worker posts them all at once: the
// time until the page holds them all and until it holds none again (each until the web
// process has answered the last change), per device, the longest main-loop stall over both,
// and the web engine's memory with all of them shown.
void BM_DevicesAddedThenRemoved(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BurstStats stats;
    int round = 0;
    for (auto _ : state) {
        std::unique_ptr<ShellApplication> app = StartWindowAndDiscovery();
        if (!app) {
            state.SkipWithError("the window did not start");
            return;
        }
        RunFor(300);
        SampleWebMemory(stats.webBefore, stats.webUniqueBefore);
        WebKitWebView* view = app->Window()->View();
        const std::vector<std::string> ids = BurstIds("R" + std::to_string(round), count);
        // The first insertion also removes the start page's intro element: one change more.
        const std::size_t base = app->Page()->ChangesDone() + 1;
        StallProbe probe;
        const gint64 start = g_get_monotonic_time();
        PostBurst(*app, ids, false);
        if (!WaitForChangesDone(*app, base + ids.size())) {
            state.SkipWithError("not all elements arrived within 60 s");
            return;
        }
        const gint64 added = g_get_monotonic_time();
        const double addStall = probe.LongestMs();
        if (EndpointCount(view) != count) {
            state.SkipWithError("the page does not hold every element");
            return;
        }
        // Memory once the page has been laid out and drawn with all of them.
        RunFor(1000);
        SampleWebMemory(stats.web, stats.webUnique);
        StallProbe removeProbe;
        const gint64 removeStart = g_get_monotonic_time();
        PostBurst(*app, ids, true);
        if (!WaitForChangesDone(*app, base + 2 * ids.size())) {
            state.SkipWithError("not all elements went within 60 s");
            return;
        }
        const gint64 removed = g_get_monotonic_time();
        if (EndpointCount(view) != 0) {
            state.SkipWithError("the page still holds elements");
            return;
        }
        state.SetIterationTime(static_cast<double>(added - start + removed - removeStart) / 1e6);
        stats.addMs += static_cast<double>(added - start) / 1000.0;
        stats.removeMs += static_cast<double>(removed - removeStart) / 1000.0;
        stats.stall = std::max({stats.stall, addStall, removeProbe.LongestMs()});
        ++round;
        app.reset();
    }
    ReportBurstStats(state, stats, count);
}
BENCHMARK(BM_DevicesAddedThenRemoved)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The cost of one device on a page that already shows `count` devices: bursts of 100 devices
// added and removed again, each until the web process has answered; per device of the burst.
// A cost that grew with the page would show here.
void BM_DeviceCostAtPageSize(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    constexpr int BURST = 100;
    std::unique_ptr<ShellApplication> app = StartWindowAndDiscovery();
    if (!app) {
        state.SkipWithError("the window did not start");
        return;
    }
    RunFor(300);
    const std::vector<std::string> page = BurstIds("P", count);
    std::size_t done = app->Page()->ChangesDone() + 1 + page.size();
    PostBurst(*app, page, false);
    if (!WaitForChangesDone(*app, done) || EndpointCount(app->Window()->View()) != count) {
        state.SkipWithError("the page was not filled within 60 s");
        return;
    }
    RunFor(300);
    int round = 0;
    double totalMicros = 0;
    for (auto _ : state) {
        const std::vector<std::string> burst = BurstIds("B" + std::to_string(round++), BURST);
        const gint64 start = g_get_monotonic_time();
        PostBurst(*app, burst, false);
        done += burst.size();
        const bool added = WaitForChangesDone(*app, done);
        PostBurst(*app, burst, true);
        done += burst.size();
        if (!added || !WaitForChangesDone(*app, done)) {
            state.SkipWithError("a burst did not finish within 60 s");
            return;
        }
        const auto micros = static_cast<double>(g_get_monotonic_time() - start);
        totalMicros += micros;
        state.SetIterationTime(micros / 1e6);
    }
    state.counters["us_per_device"] = totalMicros / static_cast<double>(state.iterations() * BURST);
}
BENCHMARK(BM_DeviceCostAtPageSize)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ThousandEndpointMessages)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ThousandDevicesTogether)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvdsc::test

// The windows' single-instance channel lives in the runtime directory. One of this run's own
// keeps them from meeting any other window of the user, a test's or another benchmark's running
// beside this one: the shipping instance policy closes the previous window.
int main(int argc, char** argv) {
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    gchar* runtimeDir = g_dir_make_tmp("orvdsc-bench-run-XXXXXX", nullptr);
    if (runtimeDir == nullptr) {
        return 1;
    }
    g_setenv("XDG_RUNTIME_DIR", runtimeDir, TRUE);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orvdsc::test::Shell(std::string("rm -rf '") + runtimeDir + "'");
    g_free(runtimeDir);
    return 0;
}
