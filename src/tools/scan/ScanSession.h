#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "discovery/sources/ServiceSink.h"
#include "tools/scan/ListSettle.h"
#include "tools/scan/PlatformSources.h"
#include "tools/scan/ScanDiscoverer.h"
#include "tools/scan/ScanLoop.h"
#include "tools/scan/ScanRows.h"

namespace orvdsc {

// What happens on the scanner's loop: the engine's records go into the merge (posted from the
// worker), the sources' statuses are told on `diagnostics`, and each round of queries (or of
// the list's own clock, when the engine does not run) is told with --verbose and ends the loop
// with --list once the list has settled.
class ScanSession final : public OrvpFeed {
  public:
    ScanSession(ScanLoop& scanLoop, ServiceSink& merge, ScanRows& scanRows, std::FILE* diagnostics,
                bool listMode, bool verboseMode);

    // Worker thread: posts the record to the loop, where it goes into the merge.
    void OnOrvpRecord(ScanEvent event, ServiceRecord record) override;
    // Worker thread: posts the round to the loop.
    void OnQueryRound(const QueryRound& round) override;

    // Loop thread: a round of the list's clock.
    void OnClockRound();
    // Loop thread: a source changed its state. Told when it is not running, and always with
    // --verbose.
    void OnSourceStatus(const SourceStatus& status);

    // The latest status of each source (loop thread, or the main thread after the loop).
    const SourceStatuses& Statuses() const { return statuses; }

  private:
    // A round went out; `queries` says how, for the line of --verbose ("" for the clock).
    void OnRound(uint64_t number, const std::string& queries);
    void Tell(const std::string& line);

    ScanLoop& loop;
    ServiceSink& sink;
    ScanRows& rows;
    std::FILE* errors;
    bool list;
    bool verbose;
    ListSettle settle;
    SourceStatuses statuses;
    uint64_t rounds = 0;      // rounds of the clock
    uint64_t addedBefore = 0; // rows added up to the previous round
};

} // namespace orvdsc
