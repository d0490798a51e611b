#pragma once

#include <cstdint>
#include <string>

#include "discovery/sources/ServiceSink.h"
#include "discovery/sources/SourceCounters.h"

namespace orvdsc {

// The scanner's lines on stderr, each with its newline and the "orvdsc-scan: " prefix.

// A source's change of state: "orvdsc-scan: dns-sd: daemon not running".
std::string SourceStatusLine(const SourceStatus& status);

// What a source of another protocol saw and dropped, for the summary of --verbose:
// "orvdsc-scan: ssdp: searching; 3 announced, 2 added, 0 changed, 1 removed; dropped: 1 on
// another host".
std::string SourceSummaryLine(const SourceStatus& status, const SourceCounters& counters);

// The devices that the limits kept out of the list, or "" when none was: `overTotal` new
// devices refused at --max-endpoints, `overAddress` at --max-per-address (the engine's and the
// merge's together).
std::string RefusalLine(uint64_t overTotal, uint64_t overAddress);

} // namespace orvdsc
