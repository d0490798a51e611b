#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "discovery/device/Responder.h"
#include "discovery/engine/DiscoveryConfig.h"
#include "engine/RecordingDiscoverer.h"

namespace orvdsc::test {

// A responder serving on loopback at a port the system chose, run on its own thread until the
// object goes away.
class ResponderThread {
  public:
    // Devices as query strings, all answered from 127.0.0.1 (source 0: the listening socket).
    explicit ResponderThread(const std::vector<std::string>& devices, uint32_t answersPerSecond = 0,
                             uint16_t queryPort = 0);
    ~ResponderThread();
    ResponderThread(const ResponderThread&) = delete;
    ResponderThread& operator=(const ResponderThread&) = delete;

    Responder responder;
    int openStatus = -1;

  private:
    std::thread thread;
};

// The engine's settings for loopback tests: queries to 127.0.0.1 at `queryPort`, the socket
// bound to 127.0.0.1 at a port the system chooses (so every query names it), fast pacing.
struct LoopbackConfig {
    explicit LoopbackConfig(uint16_t queryPort, uint32_t expirySeconds = 50);
    const char* options[2] = {"bind:127.0.0.1", nullptr};
    DiscoveryConfig config;
};

// A RecordingDiscoverer started directly (its StartEngine) and stopped by the destructor.
class RunningEngine {
  public:
    explicit RunningEngine(const DiscoveryConfig& config);
    ~RunningEngine();
    RunningEngine(const RunningEngine&) = delete;
    RunningEngine& operator=(const RunningEngine&) = delete;

    void Stop();
    RecordingDiscoverer discoverer;
    int startStatus = -1;
};

// True when `events` hold an ADDED event with this URL (and, when given, this interface).
bool HasAdded(const std::vector<EngineEvent>& events, const std::string& url,
              const char* interfaceName = nullptr);

// Waits until `done` holds or `limit` passes; true when it held. For figures that change
// without an event to wait on (the engine's counts), which are looked at again and again.
bool WaitForCondition(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace orvdsc::test
