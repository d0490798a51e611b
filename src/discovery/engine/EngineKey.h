#pragma once

namespace orvdsc {

namespace test {
class DiscovererTestPeer;
} // namespace test

// A pass that only the engine's own classes can make. Endpoint::EngineState asks for one, so an
// endpoint's bookkeeping for the table and the answer cache is open to the engine and closed to
// the application that derives its endpoints.
class EngineKey {
  private:
    EngineKey() = default;

    friend class AnswerCache;
    friend class Discoverer;
    friend class EndpointTable;
    friend class ExpirySweep;
    friend class test::DiscovererTestPeer;
};

} // namespace orvdsc
