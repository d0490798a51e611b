#pragma once

#include "discovery/engine/Endpoint.h"

namespace orvdsc::test {

// The tests' and benchmarks' way into the inside of the engine: the engine's bookkeeping of an
// endpoint, which the application cannot reach.
class DiscovererTestPeer {
  public:
    static const EndpointEngineState& StateOf(const Endpoint& endpoint) {
        return endpoint.EngineState({});
    }
    static uint16_t UseCount(const Endpoint& endpoint) { return StateOf(endpoint).useCount; }
};

} // namespace orvdsc::test
