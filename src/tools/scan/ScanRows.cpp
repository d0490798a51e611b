/*
 * Keeps the merge's rows as printable ScanRows keyed by row id. It prints added, changed and
 * removed events unless it is only collecting for --list, and it hands status changes to onStatus.
 */
#include "tools/scan/ScanRows.h"

#include <algorithm>

namespace orvdsc {

void ScanRows::OnRowAdded(const ServiceRow& row) {
    // Assignment overwrites any row already stored under this id, and `added` counts every call.
    ScanRow& stored = rows[row.id] = MakeScanRow(row);
    ++added;
    if (printing) {
        printer.Print(ScanEvent::ADDED, stored);
    }
}

void ScanRows::OnRowChanged(const ServiceRow& row) {
    ScanRow now = MakeScanRow(row);
    ScanRow& stored = rows[row.id];
    // A change that would print the same line is dropped, and the stored row is left as it was.
    if (stored.SameAs(now)) {
        return;
    }
    stored = std::move(now);
    if (printing) {
        printer.Print(ScanEvent::CHANGED, stored);
    }
}

void ScanRows::OnRowRemoved(const ServiceRow& row) {
    auto found = rows.find(row.id);
    // Removing an id that was never stored still prints, using a row built from the event itself.
    ScanRow gone = found != rows.end() ? std::move(found->second) : MakeScanRow(row);
    if (found != rows.end()) {
        rows.erase(found);
    }
    if (printing) {
        printer.Print(ScanEvent::REMOVED, gone);
    }
}

void ScanRows::OnSourceStatus(const SourceStatus& status) {
    if (onStatus) {
        onStatus(status);
    }
}

std::vector<const ScanRow*> ScanRows::Sorted() const {
    std::vector<const ScanRow*> sorted;
    sorted.reserve(rows.size());
    for (const auto& [id, row] : rows) {
        sorted.push_back(&row);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const ScanRow* a, const ScanRow* b) { return ScanRowBefore(*a, *b); });
    return sorted;
}

} // namespace orvdsc
