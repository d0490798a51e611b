// The worker thread of the engine: its start and stop on the controlling thread, and its body
// (the pacing of queries, the handling of answers and the expiry passes).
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
    ResolveAddress(config.queryAddress, queryDestination);
    // The buffer takes queries of bufferSize bytes and answers one byte shorter plus their NUL.
    datagramBuffer = static_cast<char*>(MemAlloc(config.bufferSize));
    if (datagramBuffer == nullptr) {
        return ST_NO_MEMORY;
    }
    boundPort = config.responsePort;
    if (channel.Open(boundPort, config.socketOptions) != ST_OK) {
        // A busy or forbidden port is no failure: the system picks one, and every query names it.
        boundPort = 0;
        int status = channel.Open(boundPort, config.socketOptions);
        if (status != ST_OK) {
            MemFree(datagramBuffer);
            datagramBuffer = nullptr;
            return status;
        }
    }
    running.store(true);
    if (StartThread(WorkerEntry, this, this, this, WORKER_PRIORITY_INDEX)) {
        return ST_OK;
    }
    channel.Close();
    running.store(false);
    MemFree(datagramBuffer);
    datagramBuffer = nullptr;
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
    channel.Close();
    MemFree(datagramBuffer);
    datagramBuffer = nullptr;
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
    while (running.load()) {
        uint32_t length = config.bufferSize - 1;
        uint32_t timeout = DrawReceiveTimeout(queryInterval);
        uint32_t address = 0;
        uint16_t senderPort = 0;
        int status = channel.Receive(datagramBuffer, length, address, senderPort, timeout);
        bool dropped = status == ST_SYSTEM && channel.DroppedDatagram();
        if (status == ST_OK || dropped) {
            // An unusable datagram counts like an answer that was ignored: no pause, and the
            // pacing of queries goes on while such datagrams keep arriving.
            if (status == ST_OK) {
                HandleAnswer(length, address);
            }
            if (IntervalPassed(clock.Now(), lastQuery, queryInterval)) {
                SendQuery();
                lastQuery = clock.Now();
            }
        } else if (status == ST_NOT_WRITABLE) {
            SendQuery();
            lastQuery = clock.Now();
        } else if (status != ST_STOPPED) {
            SleepMilliseconds(ERROR_PAUSE_MILLISECONDS);
        }
        ExpireSome();
    }
    DiscardAll();
}

} // namespace orvdsc
