#pragma once

#include <memory>
#include <string>

#include "discovery/engine/DiscoveryConfig.h"
#include "discovery/sources/ServiceMerge.h"
#include "tools/scan/PlatformSources.h"
#include "tools/scan/ScanDiscoverer.h"
#include "tools/scan/ScanLoop.h"
#include "tools/scan/ScanOptions.h"
#include "tools/scan/ScanPrinter.h"
#include "tools/scan/ScanRows.h"
#include "tools/scan/ScanSession.h"

namespace orvdsc {

// One run of the scanner over options that were read and checked: the loop, the list, the
// merge of every source, the engine (for our own protocol) and the platform's sources. Made on
// the main thread before any other thread starts; the sources chosen must all be in the build.
class ScanRun {
  public:
    explicit ScanRun(ScanOptions& options);
    ~ScanRun();
    ScanRun(const ScanRun&) = delete;
    ScanRun& operator=(const ScanRun&) = delete;

    // Starts the engine and the other sources; false (with a message on stderr) when discovery
    // could not start.
    [[nodiscard]] bool Start();
    // Runs the loop until a stop request, the time-out or, with --list, the settled list.
    void Wait();
    // Stops everything, prints the list of --list and the reports on stderr, and returns the
    // exit status: 0, or 3 when --list found nothing.
    [[nodiscard]] int Finish();

  private:
    // What the engine counted, read before it stops.
    struct EngineReport {
        uint64_t overTotal = 0;
        uint64_t overAddress = 0;
        std::string interfaces; // the summary per interface, with --verbose
    };
    EngineReport StopEngine();

    ScanOptions& options;
    const bool orvp;       // our own protocol, through the engine
    const unsigned others; // SourceBit set of the platform's sources
    std::unique_ptr<ScanLoop> loop;
    ScanPrinter printer;
    ScanRows rows;
    ServiceMerge merge;
    ScanSession session;
    DiscoveryConfig defaults;
    ScanFactory factory;
    bool engineStarted = false;
    std::unique_ptr<PlatformSources> platform;
};

} // namespace orvdsc
