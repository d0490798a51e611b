#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/sources/ServiceSink.h"
#include "discovery/sources/SourceCounters.h"

namespace orvdsc {

// A source's status and counters in words for people, as the scanner's summary and the
// window's diagnosis put them.

// "ORVP", "DNS-SD" or "SSDP".
std::string_view ServiceSourceTitle(ServiceSource source);

// The status's own detail ("daemon not running"), or, without one, "running", "unavailable"
// or "failed".
std::string SourceStateText(const SourceStatus& status);

// One reason a source dropped what it saw, with its count: {3, "on another host"}.
struct SourceDrop {
    uint64_t count;
    const char* what;
};

// The reasons with a count above 0, in a fixed order: a scheme not listed, another host, a bad
// URL, not on IPv4, over the cap, failed look-ups, TXT pairs cut.
std::vector<SourceDrop> SourceDrops(const SourceCounters& counters);

} // namespace orvdsc
