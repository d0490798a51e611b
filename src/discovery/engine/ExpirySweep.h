#pragma once

#include <cstdint>
#include <ctime>

#include "discovery/engine/EndpointTable.h"

namespace orvdsc {

namespace test {
class DiscovererTestPeer;
} // namespace test

// The budgeted walk over the endpoint table that finds the endpoints silent for too long. A step
// examines at most BUDGET endpoints and visits each bucket at most once, so that one can run
// after every receive with the table lock held only briefly; the cursor spreads the work over
// the table, and a step that runs out of budget inside a crowded bucket leaves a resume point
// there, so that one bucket cannot hold the cursor (and every later bucket) back.
//
// The sweep also notes a second in which every endpoint was examined: ages only grow when the
// second changes, so nothing can fall due again before the next one. Not thread-safe: the
// Discoverer runs it under its table lock.
class ExpirySweep {
  public:
    static constexpr uint32_t BUDGET = 16;

    // Starts over: the next step begins at the front of bucket 0, in a fresh cycle, with no
    // second marked as swept. Needed whenever the table was emptied behind the sweep's back,
    // since the resume point would then point at an endpoint that is gone.
    void Reset();

    // True when every endpoint was examined within the second `now` already.
    bool IsSwept(std::time_t now) const { return sweptAt == now; }

    // One step at time `now`: unlinks from `table` every endpoint it examines that nobody holds
    // and whose age (whole seconds since its lastSeen, cut toward zero) is at least
    // `expirySeconds`, and returns them linked through their table links' `next`, in the reverse
    // of the order found. An endpoint whose lastSeen lies in the future stays.
    EndpointLink* Step(EndpointTable& table, std::time_t now, uint32_t expirySeconds);

  private:
    friend class test::DiscovererTestPeer;

    // Walks the cursor's bucket from the resume point or its front; false when the budget ran
    // out inside it (the resume point is then set).
    [[nodiscard]] bool WalkBucket(EndpointTable& table, std::time_t now, uint32_t expirySeconds,
                                  uint32_t& budget, EndpointLink*& expired);

    uint32_t cursor = 0;            // the bucket at which the next step starts
    EndpointLink* resume = nullptr; // next entry of the cursor's bucket, or NULL: its front
    std::time_t cycleTime = 0;      // the second in which the steps now count their buckets
    uint32_t cycleSteps = 0;        // buckets walked to their end within that second
    std::time_t sweptAt = -1;       // a second in which every endpoint was examined
};

} // namespace orvdsc
