// The worker's body: the pacing of queries, the handling of answers and the expiry passes.
#include "discovery/engine/Discoverer.h"

#include <algorithm>
#include <ctime>

#include "discovery/engine/EngineRandom.h"
#include "discovery/engine/ThreadStart.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

constexpr unsigned ERROR_PAUSE_MILLISECONDS = 500;

// The shortest pacing the worker uses, whatever the configuration says. With an interval of 0
// every answer would trigger a query (which devices answer again) and some waits would be 0 s:
// a feedback loop of queries. A configuration can hold 0 from several sources (a setting that
// is 0 or no number, a tool's option), so the worker applies the floor itself.
constexpr uint32_t MIN_QUERY_INTERVAL = 1;

// Sets the exit signal when the worker leaves, on every path: the stop waits for it without a
// time limit.
class ExitGuard {
  public:
    explicit ExitGuard(ExitSignal* exitSignal) : signal(exitSignal) {}
    ~ExitGuard() {
        if (signal != nullptr) {
            signal->Set();
        }
    }
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;

  private:
    ExitSignal* signal;
};

bool IntervalPassed(std::time_t now, std::time_t since, uint32_t queryInterval) {
    // Whole seconds cut toward zero, compared unsigned: a clock set back counts as a long time.
    auto seconds = static_cast<int32_t>(std::difftime(now, since));
    return static_cast<uint32_t>(seconds) >= queryInterval;
}

} // namespace

void WorkerMain(Discoverer& discoverer) {
    ExitGuard guard(discoverer.exitEvent.get());
    const DiscoveryConfig& config = discoverer.config;
    const uint32_t queryInterval = std::max(config.queryInterval, MIN_QUERY_INTERVAL);
    {
        std::lock_guard<std::mutex> lock(discoverer.tableLock);
        discoverer.expiryCursor = 0;
        discoverer.expiryResume = nullptr;
        discoverer.cycleSteps = 0;
        discoverer.sweptAt = -1;
    }
    discoverer.SendQuery();
    std::time_t lastQuery = discoverer.clock.Now();
    while (discoverer.running.load()) {
        uint32_t length = config.bufferSize - 1;
        uint32_t timeout = DrawReceiveTimeout(queryInterval);
        uint32_t address = 0;
        uint16_t senderPort = 0;
        int status = discoverer.channel.Receive(discoverer.datagramBuffer, length, address,
                                                senderPort, timeout);
        bool dropped = status == ST_SYSTEM && discoverer.channel.DroppedDatagram();
        if (status == ST_OK || dropped) {
            // An unusable datagram counts like an answer that was ignored: no pause, and the
            // pacing of queries goes on while such datagrams keep arriving.
            if (status == ST_OK) {
                discoverer.HandleAnswer(length, address);
            }
            if (IntervalPassed(discoverer.clock.Now(), lastQuery, queryInterval)) {
                discoverer.SendQuery();
                lastQuery = discoverer.clock.Now();
            }
        } else if (status == ST_NOT_WRITABLE) {
            discoverer.SendQuery();
            lastQuery = discoverer.clock.Now();
        } else if (status != ST_STOPPED) {
            SleepMilliseconds(ERROR_PAUSE_MILLISECONDS);
        }
        discoverer.ExpireSome();
    }
    discoverer.DiscardAll();
}

} // namespace orvdsc
