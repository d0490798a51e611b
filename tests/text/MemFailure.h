#pragma once

#include "text/Memory.h"

namespace orvdsc::test {

// Runs `attempt` with the allocation hook failing after 0, 1, 2, ... successful allocations
// until an attempt reports success. `attempt` returns true when it got its result (and checks
// and releases it) and false when it saw an out-of-memory failure. Returns the number of
// failing attempts, so a test can see that the out-of-memory paths were actually taken.
template <class Attempt> int ForEachAllocationFailure(Attempt attempt) {
    for (long successes = 0; successes < 1000; ++successes) {
        MemFailAfter(successes);
        bool done = attempt();
        MemFailAfter(-1);
        if (done) {
            return static_cast<int>(successes);
        }
    }
    return -1;
}

} // namespace orvdsc::test
