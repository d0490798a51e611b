/*
 * Writes list events or the final list to one stream, as JSON or as the table chosen at
 * construction; the table's heading goes out once, before the first event line.
 */
#include "tools/scan/ScanPrinter.h"

#include <string>

namespace orvdsc {

void ScanPrinter::Print(ScanEvent event, const ScanRow& row) {
    if (asJson) {
        Write(FormatJsonEvent(event, row));
        return;
    }
    std::string line = FormatTableEvent(event, row);
    if (!headingDone) {
        // Prepended so that the heading and the first row go out in one write and one flush.
        line = TableHeading(true) + line;
        headingDone = true;
    }
    Write(line);
}

void ScanPrinter::PrintList(const std::vector<const ScanRow*>& rows) {
    if (asJson) {
        Write(FormatJsonList(rows));
        return;
    }
    if (rows.empty()) {
        return;
    }
    std::string table = TableHeading(false);
    for (const ScanRow* row : rows) {
        table += FormatTableRow(*row);
    }
    Write(table);
}

void ScanPrinter::Write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    // Each event is visible at once to whoever reads the pipe.
    std::fflush(stream);
}

} // namespace orvdsc
