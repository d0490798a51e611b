#pragma once

#include <glib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "discovery/client/WindowMessages.h"
#include "discovery/sources/SourceProbe.h"

namespace benchmark {
class State;
} // namespace benchmark

namespace orvdsc::test {

// The moment each source first heard of each device, by record key (monotonic microseconds).
// Installed for the process while it lives.
class FirstHeardClock final : public SourceProbe {
  public:
    FirstHeardClock();
    ~FirstHeardClock() override;
    FirstHeardClock(const FirstHeardClock&) = delete;
    FirstHeardClock& operator=(const FirstHeardClock&) = delete;

    void OnFirstHeard(ServiceSource source, std::string_view key) override;
    // The earliest moment a key of `source` that contains `tag` was first heard.
    std::optional<gint64> EarliestWith(ServiceSource source, const std::string& tag) const;
    void Clear() { heard.clear(); }

  private:
    std::map<std::pair<ServiceSource, std::string>, gint64> heard;
};

// The window's poster as the benchmarks see it: keeps the moment and element id of every
// WMU_EP_ADDED with the text of its HTML; any thread.
class RecordingPoster final : public WindowMessagePoster {
  public:
    bool Post(WindowMessage& message) override;
    // The moment the first addition whose HTML contains `tag` was posted.
    std::optional<gint64> AddedWith(const std::string& tag) const;
    void Clear();

  private:
    struct Added {
        gint64 at;
        std::string html;
    };
    mutable std::mutex lock;
    std::vector<Added> added;
};

// Counts the wake-ups of a main context: the returns from its polls that could block. Wraps the
// context's poll function while it lives; one at a time. With BENCH_TRACE set it prints each
// wake-up with the descriptors that caused it.
class LoopWakeCounter {
  public:
    explicit LoopWakeCounter(GMainContext* context);
    ~LoopWakeCounter();
    LoopWakeCounter(const LoopWakeCounter&) = delete;
    LoopWakeCounter& operator=(const LoopWakeCounter&) = delete;
    std::uint64_t Count() const;

  private:
    GMainContext* context;
    GPollFunc previous;
};

// The voluntary and involuntary context switches of every thread of this process, by thread id,
// with the thread's name, from /proc/self/task.
struct ThreadSwitches {
    std::string name;
    std::uint64_t voluntary = 0;
    std::uint64_t involuntary = 0;
};
std::map<int, ThreadSwitches> ReadThreadSwitches();

// Samples of one figure with their minimum, median and maximum.
struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};
Spread SpreadOf(std::vector<double> samples);

// The spread of `samples` as the counters `name`_min, `name`_med and `name`_max of `state`.
void ReportSpread(benchmark::State& state, const std::string& name, std::vector<double> samples);

} // namespace orvdsc::test
