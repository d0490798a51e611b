#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "discovery/sources/ServiceMerge.h"
#include "tools/scan/ScanPrinter.h"
#include "tools/scan/ScanRow.h"

namespace orvdsc {

// The scanner's list: the merge's rows as the scanner prints them, by row id. Prints each event
// as it happens unless it only collects the list for --list; a change that would print the very
// line printed before (another source joined the page, the same service was heard on a second
// interface) is not printed. Runs on the loop's thread.
class ScanRows final : public ServiceRowSink {
  public:
    ScanRows(ScanPrinter& output, bool printEvents) : printer(output), printing(printEvents) {}

    void OnRowAdded(const ServiceRow& row) override;
    void OnRowChanged(const ServiceRow& row) override;
    void OnRowRemoved(const ServiceRow& row) override;
    // Passed on to `onStatus`.
    void OnSourceStatus(const SourceStatus& status) override;

    // Rows listed now, and rows added since the start (removals do not lower it).
    std::size_t Count() const { return rows.size(); }
    uint64_t AddedCount() const { return added; }
    // The rows in the order of the list: by address, port, URL and source.
    std::vector<const ScanRow*> Sorted() const;

    std::function<void(const SourceStatus&)> onStatus;

  private:
    ScanPrinter& printer;
    bool printing;
    std::map<uint64_t, ScanRow> rows;
    uint64_t added = 0;
};

} // namespace orvdsc
