/*
 * Measurement helpers for the benchmarks. FirstHeardClock installs itself as the process's source
 * probe for its lifetime and stamps each source's first report of a key. RecordingPoster keeps
 * posted additions under a mutex so any thread can post. LoopWakeCounter swaps a context's poll
 * function for CountingPoll, which counts through file-level globals, so only one counter can be
 * active at a time. ReadThreadSwitches parses /proc, and SpreadOf and ReportSpread reduce samples
 * to a minimum, median and maximum.
 */
#include "Instruments.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace orvdsc::test {
namespace {

// A GPollFunc takes no user data, so the count and the wrapped function live here, shared by every
// LoopWakeCounter.
std::atomic<std::uint64_t> wakeups{0};
GPollFunc wrapped = nullptr;

bool tracing = false;

// Prints when the loop woke and what woke it: each ready descriptor with what it is.
void TraceWake(const GPollFD* fds, guint count) {
    std::string ready;
    for (guint i = 0; i < count; ++i) {
        if (fds[i].revents != 0) {
            char target[256] = {};
            const std::string link = "/proc/self/fd/" + std::to_string(fds[i].fd);
            // readlink does not terminate the string; the zeroed buffer and the size minus one
            // leave room for the terminator.
            const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
            ready += " fd " + std::to_string(fds[i].fd) + " (" + (size > 0 ? target : "?") + ")";
        }
    }
    std::fprintf(stderr, "  wake at %.3f s:%s\n", static_cast<double>(g_get_monotonic_time()) / 1e6,
                 ready.empty() ? " a timer" : ready.c_str());
}

gint CountingPoll(GPollFD* fds, guint count, gint timeout) {
    const gint result = wrapped(fds, count, timeout);
    // A timeout of 0 is a non-blocking check and is not counted; a poll that could block counts
    // even when a descriptor was already ready.
    if (timeout != 0) {
        wakeups.fetch_add(1, std::memory_order_relaxed);
        if (tracing) {
            TraceWake(fds, count);
        }
    }
    return result;
}

// The number after `key` in a /proc status file.
std::uint64_t StatusValue(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    // The keys start with a newline, so "voluntary_ctxt_switches:" cannot match inside
    // "nonvoluntary_ctxt_switches:"; a missing key gives 0.
    return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
}

} // namespace

FirstHeardClock::FirstHeardClock() {
    SetSourceProbe(this);
}

FirstHeardClock::~FirstHeardClock() {
    SetSourceProbe(nullptr);
}

void FirstHeardClock::OnFirstHeard(ServiceSource source, std::string_view key) {
    // emplace keeps the first stamp; a repeated report for the same source and key does not
    // overwrite it.
    heard.emplace(std::make_pair(source, std::string(key)), g_get_monotonic_time());
}

std::optional<gint64> FirstHeardClock::EarliestWith(ServiceSource source,
                                                    const std::string& tag) const {
    std::optional<gint64> earliest;
    // The tag is matched as a substring, so every entry is scanned.
    for (const auto& [id, at] : heard) {
        if (id.first == source && id.second.find(tag) != std::string::npos &&
            (!earliest || at < *earliest)) {
            earliest = at;
        }
    }
    return earliest;
}

bool RecordingPoster::Post(WindowMessage& message) {
    const gint64 now = g_get_monotonic_time();
    std::lock_guard<std::mutex> hold(lock);
    if (message.Number() == WMU_EP_ADDED) {
        added.push_back(Added{now, message.Html()});
    }
    // Leaves the caller's message empty, as a poster that takes ownership would.
    message = WindowMessage(); // taken over, as the window's poster does
    return true;
}

std::optional<gint64> RecordingPoster::AddedWith(const std::string& tag) const {
    std::lock_guard<std::mutex> hold(lock);
    for (const Added& entry : added) {
        if (entry.html.find(tag) != std::string::npos) {
            // Entries are in posting order, so the first match is the earliest.
            return entry.at;
        }
    }
    return std::nullopt;
}

void RecordingPoster::Clear() {
    std::lock_guard<std::mutex> hold(lock);
    added.clear();
}

LoopWakeCounter::LoopWakeCounter(GMainContext* loopContext)
    : context(loopContext), previous(g_main_context_get_poll_func(loopContext)) {
    // Set before the swap, so CountingPoll never calls a null function.
    wrapped = previous;
    wakeups = 0;
    tracing = g_getenv("BENCH_TRACE") != nullptr;
    g_main_context_set_poll_func(context, &CountingPoll);
}

LoopWakeCounter::~LoopWakeCounter() {
    // Restores the poll function that was in place when this counter was built.
    g_main_context_set_poll_func(context, previous);
}

std::uint64_t LoopWakeCounter::Count() const {
    return wakeups.load(std::memory_order_relaxed);
}

std::map<int, ThreadSwitches> ReadThreadSwitches() {
    std::map<int, ThreadSwitches> threads;
    GDir* tasks = g_dir_open("/proc/self/task", 0, nullptr);
    if (tasks == nullptr) {
        return threads;
    }
    for (const char* id = g_dir_read_name(tasks); id != nullptr; id = g_dir_read_name(tasks)) {
        const std::string folder = std::string("/proc/self/task/") + id;
        gchar* contents = nullptr;
        if (!g_file_get_contents((folder + "/status").c_str(), &contents, nullptr, nullptr)) {
            continue; // the thread ended meanwhile
        }
        const std::string text = contents;
        g_free(contents);
        ThreadSwitches entry;
        // Extraction stops at whitespace, so only the first word of a thread name is kept.
        std::ifstream(folder + "/comm") >> entry.name;
        entry.voluntary = StatusValue(text, "\nvoluntary_ctxt_switches:");
        entry.involuntary = StatusValue(text, "\nnonvoluntary_ctxt_switches:");
        threads[std::atoi(id)] = entry;
    }
    g_dir_close(tasks);
    return threads;
}

Spread SpreadOf(std::vector<double> samples) {
    Spread spread;
    // With no samples, all three figures stay 0.
    if (samples.empty()) {
        return spread;
    }
    std::sort(samples.begin(), samples.end());
    spread.min = samples.front();
    spread.max = samples.back();
    // Four sorted samples 1, 2, 3, 9 give middle 2 and a median of (2 + 3) / 2 = 2.5; three give
    // samples[1].
    const std::size_t middle = samples.size() / 2;
    spread.median =
        samples.size() % 2 != 0 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
    return spread;
}

void ReportSpread(benchmark::State& state, const std::string& name, std::vector<double> samples) {
    // The samples are moved into SpreadOf, which sorts its own copy.
    const Spread spread = SpreadOf(std::move(samples));
    state.counters[name + "_min"] = spread.min;
    state.counters[name + "_med"] = spread.median;
    state.counters[name + "_max"] = spread.max;
}

} // namespace orvdsc::test
