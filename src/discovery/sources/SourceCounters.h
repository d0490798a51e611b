#pragma once

#include <cstdint>

namespace orvdsc {

// What a source saw and what it dropped, by reason, for the diagnosis. Plain counters: a source
// changes them on its own thread only.
struct SourceCounters {
    uint64_t announced = 0;       // services or devices the library reported
    uint64_t added = 0;           // records delivered as new
    uint64_t changed = 0;         // records delivered as changed
    uint64_t removed = 0;         // records delivered as removed
    uint64_t schemeNotListed = 0; // URL with a scheme outside the scheme list
    uint64_t foreignHost = 0;     // URL naming another host than the device's address
    uint64_t badUrl = 0;          // URL malformed, overlong, without port or with a bad path
    uint64_t notIpv4 = 0;         // device reached only by another address family
    uint64_t overCap = 0;         // beyond the source's record cap
    uint64_t attributesCut = 0;   // TXT pairs dropped or cut at the bounds
    uint64_t lookupFailed = 0;    // resolutions or description fetches that failed
};

} // namespace orvdsc
