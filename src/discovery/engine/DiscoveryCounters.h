#pragma once

#include <atomic>
#include <cstdint>

namespace orvdsc {

// What the engine refused since it was constructed, for diagnosis. The worker counts; any thread
// may read a counter at any time (each is a relaxed atomic: a reader sees a recent value, and
// the counters are not read as one consistent set).
struct DiscoveryCounters {
    // Answers of devices not in the table that were dropped because the table already held
    // maxEndpoints endpoints.
    std::atomic<uint64_t> overTotalCap{0};
    // Answers of devices not in the table that were dropped because their source address already
    // had maxEndpointsPerAddress endpoints.
    std::atomic<uint64_t> overAddressCap{0};

    static void Count(std::atomic<uint64_t>& counter) {
        counter.fetch_add(1, std::memory_order_relaxed);
    }
};

} // namespace orvdsc
