#pragma once

#include <cstdio>
#include <vector>

#include "tools/scan/EventFormat.h"

namespace orvdsc {

// Writes the scanner's standard output: one event line at a time, or the list of --list once,
// as JSON or as the readable table (whose heading comes before the first line). Called on the
// loop's thread, or by the main thread once the loop has ended.
class ScanPrinter {
  public:
    ScanPrinter(std::FILE* output, bool json) : stream(output), asJson(json) {}
    void Print(ScanEvent event, const ScanRow& row);
    // The list, in the order given. A table without rows prints nothing; JSON prints "[]".
    void PrintList(const std::vector<const ScanRow*>& rows);

  private:
    void Write(const std::string& text);

    std::FILE* stream;
    bool asJson;
    bool headingDone = false;
};

} // namespace orvdsc
