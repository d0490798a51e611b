#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/engine/Discoverer.h"
#include "discovery/engine/Endpoint.h"

namespace orvdsc::test {

// One notification that the engine gave the application.
struct EngineEvent {
    enum Kind { ADDED, CHANGED, EXPIRED, DISCARDED };
    Kind kind;
    uint32_t address;
    uint16_t port;
    std::string url;           // "" when the endpoint had no URL
    std::string attributes;    // "name=value&..." as stored, decoded
    std::string interfaceName; // where the latest answer arrived ("" when not known)
};

// A Discoverer that records every notification, thread-safely, and lets a test wait for them
// with a deadline instead of sleeping.
class RecordingDiscoverer : public Discoverer {
  public:
    explicit RecordingDiscoverer(const DiscoveryConfig& configuration,
                                 const EngineClock& engineClock = SystemClock())
        : Discoverer(configuration, engineClock) {}

    Endpoint* CreateEndpoint(uint32_t address, uint32_t port, AttrList& attributes) override;
    void OnEndpointExpired(Endpoint* endpoint) override;
    void DiscardEndpoint(Endpoint* endpoint) override;
    void OnQueryRound(const QueryRound& round) override;

    void Record(EngineEvent::Kind kind, const Endpoint& endpoint);
    std::vector<EngineEvent> Events();
    std::size_t Count(EngineEvent::Kind kind);
    // Waits until `done` holds for the recorded events or the deadline passes; true when it held.
    bool WaitUntil(const std::function<bool(const std::vector<EngineEvent>&)>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The query rounds reported so far, and a wait until there are `count` of them.
    std::vector<QueryRound> Rounds();
    bool WaitForRounds(std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(10));

    bool refuseCreate = false; // CreateEndpoint returns NULL while set (worker thread only)
    int liveEndpoints = 0;     // endpoints created and not yet destroyed (worker thread only)

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<EngineEvent> events;
    std::vector<QueryRound> rounds;
};

// The endpoint kind of RecordingDiscoverer.
class RecordingEndpoint : public Endpoint {
  public:
    RecordingEndpoint(RecordingDiscoverer& discoverer, AttrList answer, uint32_t sourceAddress,
                      uint32_t answerPort)
        : Endpoint(answer, sourceAddress, answerPort), owner(discoverer) {}
    void OnAdded() override { owner.Record(EngineEvent::ADDED, *this); }
    void OnChanged() override { owner.Record(EngineEvent::CHANGED, *this); }

  private:
    RecordingDiscoverer& owner;
};

// "name=value&..." of a list, for comparisons in tests.
std::string JoinAttributes(AttrList list);

} // namespace orvdsc::test
