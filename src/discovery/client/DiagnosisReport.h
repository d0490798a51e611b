#pragma once

#include "discovery/engine/DiscoveryDiagnosis.h"
#include "discovery/sources/ServiceSink.h"
#include "discovery/sources/SourceCounters.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvdsc {

// How one source other than the engine stood: its latest status and, where the source keeps
// them, its counters.
struct SourceDiagnosis {
    SourceStatus status;
    std::optional<SourceCounters> counters;
};

// What a search saw, taken at one moment while it ran: the engine's counts and how each other
// source stood. The window shows it below the not-found page.
struct DiagnosisReport {
    std::optional<DiscoveryDiagnosis> engine; // absent when the engine did not run
    uint16_t responsePort = 0;                // the local port answers were awaited at; 0: unknown
    std::vector<SourceDiagnosis> sources;     // in the order of ServiceSource
};

} // namespace orvdsc
