#include "integration/LoopbackRig.h"

#include "text/Status.h"

namespace orvdsc::test {

ResponderThread::ResponderThread(const std::vector<std::string>& devices, uint32_t answersPerSecond,
                                 uint16_t queryPort) {
    for (const std::string& device : devices) {
        // The status of AddDevice is not checked; a device the responder refuses only shows up
        // later as a missing event.
        static_cast<void>(responder.AddDevice(device.c_str(), 0));
    }
    ResponderConfig config;
    config.queryPort = queryPort;
    config.socketOptions = {"bind:127.0.0.1"};
    config.answersPerSecond = answersPerSecond;
    openStatus = responder.Open(config);
    thread = std::thread([this] { responder.Run(); });
}

ResponderThread::~ResponderThread() {
    // Stop comes before join so that Run can return; the join would otherwise wait on a thread
    // that never ends.
    responder.Stop();
    thread.join();
}

LoopbackConfig::LoopbackConfig(uint16_t queryPort, uint32_t expirySeconds)
    : config(ShippingDiscoveryDefaults()) {
    config.queryPort = queryPort;
    config.responsePort = 0;
    // The config points at this object's own `options` array, so it holds only as long as this
    // LoopbackConfig does.
    config.socketOptions = options;
    config.queryAddress = "127.0.0.1";
    config.queryInterval = 1;
    config.expirySeconds = expirySeconds;
}

RunningEngine::RunningEngine(const DiscoveryConfig& config) : discoverer(config) {
    // StartEngine runs only after CreateExitEvent succeeded; a failure there is reported as
    // ST_NO_MEMORY.
    startStatus = discoverer.CreateExitEvent() ? discoverer.StartEngine() : ST_NO_MEMORY;
}

RunningEngine::~RunningEngine() {
    Stop();
}

void RunningEngine::Stop() {
    discoverer.StopEngine();
}

bool HasAdded(const std::vector<EngineEvent>& events, const std::string& url,
              const char* interfaceName) {
    for (const EngineEvent& event : events) {
        // A null interfaceName matches an ADDED event on any interface.
        if (event.kind == EngineEvent::ADDED && event.url == url &&
            (interfaceName == nullptr || event.interfaceName == interfaceName)) {
            return true;
        }
    }
    return false;
}

bool WaitForCondition(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // `done` is checked before the deadline, so a condition already true returns true even with a
    // zero limit; between checks the thread only yields, so the loop keeps a core busy.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

} // namespace orvdsc::test
