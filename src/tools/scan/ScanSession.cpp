/*
 * Carries the engine's worker-thread callbacks onto the loop by posting them; there, records enter
 * the merge and rounds are reported. Clock rounds and status changes already run on the loop. Each
 * round compares rows added so far with the previous round's count, for the --verbose line and for
 * ListSettle, which may end the loop under --list.
 */
#include "tools/scan/ScanSession.h"

#include <memory>

#include "tools/scan/ScanReport.h"

namespace orvdsc {

ScanSession::ScanSession(ScanLoop& scanLoop, ServiceSink& merge, ScanRows& scanRows,
                         std::FILE* diagnostics, bool listMode, bool verboseMode)
    : loop(scanLoop), sink(merge), rows(scanRows), errors(diagnostics), list(listMode),
      verbose(verboseMode) {
    // Each status slot starts labelled with its own source, so Statuses names sources that have
    // not reported yet.
    for (ServiceSource source : {ServiceSource::Orvp, ServiceSource::DnsSd, ServiceSource::Ssdp}) {
        statuses[static_cast<std::size_t>(source)].source = source;
    }
}

void ScanSession::OnOrvpRecord(ScanEvent event, ServiceRecord record) {
    // Shared, as a std::function must be copyable and a record is not.
    auto shared = std::make_shared<ServiceRecord>(std::move(record));
    // The task captures `this`, so the session must outlive every posted task.
    loop.Post([this, event, shared] {
        switch (event) {
        case ScanEvent::ADDED:
            sink.OnServiceAdded(*shared);
            break;
        case ScanEvent::CHANGED:
            sink.OnServiceChanged(*shared);
            break;
        case ScanEvent::REMOVED:
            sink.OnServiceRemoved(*shared);
            break;
        }
    });
}

void ScanSession::OnQueryRound(const QueryRound& round) {
    loop.Post([this, round] { OnRound(round.number, RoundQueriesText(round)); });
}

void ScanSession::OnClockRound() {
    // Clock rounds are numbered from 1 here; the engine's rounds bring their own number.
    OnRound(++rounds, "");
}

void ScanSession::OnSourceStatus(const SourceStatus& status) {
    statuses[static_cast<std::size_t>(status.source)] = status;
    if (verbose || status.state != SourceState::Running) {
        Tell(SourceStatusLine(status));
    }
}

void ScanSession::OnRound(uint64_t number, const std::string& queries) {
    const uint64_t added = rows.AddedCount();
    if (verbose) {
        // With 7 rows added so far and 4 at the previous round, the line ends "listed, 3 new".
        Tell("orvdsc-scan: round " + std::to_string(number) + (queries.empty() ? "" : ": ") +
             queries + ": " + std::to_string(rows.Count()) + " listed, " +
             std::to_string(added - addedBefore) + " new\n");
    }
    // Updated on every round, with or without --verbose, so "new" covers exactly one round and
    // settle sees the running total.
    addedBefore = added;
    if (list && settle.OnRound(added)) {
        loop.Quit();
    }
}

void ScanSession::Tell(const std::string& line) {
    std::fputs(line.c_str(), errors);
    std::fflush(errors);
}

} // namespace orvdsc
