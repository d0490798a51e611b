#pragma once

#include <cstdint>
#include <string>

#include "discovery/engine/Discoverer.h"
#include "discovery/engine/DiscoveryDiagnosis.h"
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

// How a round of queries went out, for its line of --verbose: "queries out of 2 interfaces",
// "early, queries out of 1 interface, 1 send failed".
std::string RoundQueriesText(const QueryRound& round);

// The engine's summary for --verbose: one line per interface that it listed or heard from (its
// address, queries sent, datagrams received, answers accepted and datagrams rejected by reason,
// and whether it was left out, not queried or gone), then the rounds and the receive overflow.
std::string InterfaceSummary(const DiscoveryDiagnosis& diagnosis);

// The devices that the limits kept out of the list, or "" when none was: `overTotal` new
// devices refused at --max-endpoints, `overAddress` at --max-per-address (the engine's and the
// merge's together).
std::string RefusalLine(uint64_t overTotal, uint64_t overAddress);

} // namespace orvdsc
