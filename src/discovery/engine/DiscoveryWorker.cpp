// The worker thread of the engine: its start and stop on the controlling thread, and its body
// (the pacing of queries and the expiry passes around the intake of DiscoveryIntake.cpp).
#include "discovery/engine/Discoverer.h"

#include <algorithm>
#include <ctime>
#include <new>

#include "discovery/engine/EngineRandom.h"
#include "discovery/engine/SocketUtil.h"
#include "discovery/engine/ThreadStart.h"
#include "text/Memory.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

constexpr unsigned ERROR_PAUSE_MILLISECONDS = 500;

constexpr int WORKER_PRIORITY_INDEX = 2;

// Early rounds (after an overflow or a new interface) are at least this far from any other
// round, so that they add at most one query a second (a fill waits at most a second while one
// is wanted, DiscoveryIntake.cpp).
constexpr uint64_t EARLY_ROUND_SPACING_MS = 1000;

// The datagrams fetched and not yet handled: about ten thousand answers of a typical size, or a
// thousand and a half of the longest. Touched only as far as a burst fills it.
constexpr std::size_t RING_BYTES = 2 * 1024 * 1024;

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

bool Discoverer::CreateExitEvent() {
    exitEvent.reset(new (std::nothrow) ExitSignal);
    return exitEvent != nullptr;
}

int Discoverer::StartEngine() {
    if (running.load()) {
        return ST_OK;
    }
    // The worker receives bufferSize - 1 bytes; a buffer too small for any datagram would make
    // that length wrap. Without the exit signal the stop could not wait for the worker.
    if (config.bufferSize < 2 || exitEvent == nullptr) {
        return ST_BAD_ARG;
    }
    static_cast<void>(ResolveAddress(config.queryAddress, queryDestination));
    if (SplitEngineOptions(config.socketOptions, options) != ST_OK) {
        return ST_NO_MEMORY;
    }
    // The buffer takes queries of bufferSize bytes; each slot of the batch an answer one byte
    // shorter plus its NUL.
    datagramBuffer = static_cast<char*>(MemAlloc(config.bufferSize));
    if (datagramBuffer == nullptr || !batch.Allocate(DatagramBatch::MAX_COUNT, config.bufferSize) ||
        !ring.Allocate(std::max<std::size_t>(RING_BYTES, 4 * std::size_t{config.bufferSize}))) {
        ReleaseBuffers();
        return ST_NO_MEMORY;
    }
    boundPort = config.responsePort;
    if (channel.Open(boundPort, options.channelOptions.data()) != ST_OK) {
        // A busy or forbidden port is no failure: the system picks one, and every query names it.
        boundPort = 0;
        int status = channel.Open(boundPort, options.channelOptions.data());
        if (status != ST_OK) {
            ReleaseBuffers();
            return status;
        }
    }
    // Worth having, not needed: without it datagrams are counted on no interface, and drops at
    // a full buffer go unnoticed.
    static_cast<void>(channel.ReportArrivalAndOverflow());
    for (uint32_t wish : options.receiveBufferWishes) {
        channel.RequestReceiveBuffer(wish);
    }
    diagnosis.SetReceiveBuffer(channel.ReceiveBufferSize());
    interfaces.Start(channel, options, config.interfaces, diagnosis);
    dropsSeen = 0;
    receivedSinceReading = false;
    waitShortened = false;
    pulling = false;
    earlyRoundWanted = false;
    lastListingMs = 0;
    roundsSent = 0;
    running.store(true);
    if (StartThread(WorkerEntry, this, this, this, WORKER_PRIORITY_INDEX)) {
        return ST_OK;
    }
    running.store(false);
    interfaces.Stop();
    channel.Close();
    ReleaseBuffers();
    return ST_NO_MEMORY;
}

void Discoverer::StopEngine() {
    if (!running.load()) {
        return;
    }
    running.store(false);
    channel.Wake();
    if (exitEvent != nullptr) {
        exitEvent->Wait();
    }
    interfaces.Stop();
    channel.Close();
    ReleaseBuffers();
}

void Discoverer::ReleaseBuffers() {
    MemFree(datagramBuffer);
    datagramBuffer = nullptr;
    batch.Release();
    ring.Release();
}

void Discoverer::WorkerEntry(void* first, void*, void*) {
    static_cast<Discoverer*>(first)->WorkerMain();
}

void Discoverer::WorkerMain() {
    ExitGuard guard(exitEvent.get());
    const uint32_t queryInterval = std::max(config.queryInterval, MIN_QUERY_INTERVAL);
    {
        std::lock_guard<std::mutex> lock(tableLock);
        sweep.Reset();
    }
    SendQuery();
    std::time_t lastQuery = clock.Now();
    uint64_t lastQueryMs = clock.MonotonicMilliseconds();
    uint64_t lastEarlyMs = 0;
    auto queried = [&](bool early) {
        earlyRoundWanted = false;
        lastQuery = clock.Now();
        lastQueryMs = clock.MonotonicMilliseconds();
        if (early) {
            lastEarlyMs = lastQueryMs;
        }
    };
    // An early round goes out once the burst that asked for it is drained (fetched and
    // handled), and no sooner than a second after any other round.
    auto earlyRoundDue = [&] {
        if (!earlyRoundWanted || !ring.Empty() || pulling) {
            return false;
        }
        const uint64_t now = clock.MonotonicMilliseconds();
        return now - lastQueryMs >= EARLY_ROUND_SPACING_MS &&
               (lastEarlyMs == 0 || now - lastEarlyMs >= EARLY_ROUND_SPACING_MS);
    };
    while (running.load()) {
        // The draw is made for every step, so the pace's sequence stays as it is; a fill may
        // wait less while an early round is wanted.
        const Intake intake = TakeAndHandle(DrawReceiveTimeout(queryInterval));
        if (intake == Intake::DATAGRAM || intake == Intake::UNUSABLE ||
            intake == Intake::INTERFACES) {
            // An unusable datagram counts like an answer that was ignored: no pause, and the
            // pacing of queries goes on while such datagrams keep arriving.
            if (IntervalPassed(clock.Now(), lastQuery, queryInterval)) {
                SendQuery();
                queried(false);
            } else if (earlyRoundDue()) {
                // Ask again now for the devices whose answers were lost, or for those behind
                // the new interface.
                SendQuery(true);
                queried(true);
            }
        } else if (intake == Intake::TIMED_OUT) {
            SendQuery(waitShortened);
            queried(waitShortened);
        } else if (intake == Intake::FAILED) {
            SleepMilliseconds(ERROR_PAUSE_MILLISECONDS);
        }
        ExpireSome();
    }
    DiscardAll();
}

} // namespace orvdsc
