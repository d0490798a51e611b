#include "tools/scan/ScanCommand.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Version.h"
#include "discovery/engine/Discoverer.h"
#include "discovery/engine/DiscoveryLifecycle.h"
#include "discovery/sources/ServiceMerge.h"
#include "tools/scan/PlatformSources.h"
#include "tools/scan/ScanDiscoverer.h"
#include "tools/scan/ScanOptions.h"
#include "tools/scan/ScanReport.h"
#include "tools/scan/ScanRows.h"
#include "tools/scan/ScanSession.h"

namespace orvdsc {

namespace {

// The first source of `sources` (a SourceBit set), for a message.
const char* FirstSourceName(unsigned sources) {
    for (ServiceSource source : {ServiceSource::Orvp, ServiceSource::DnsSd, ServiceSource::Ssdp}) {
        if ((sources & SourceBit(source)) != 0) {
            return ServiceSourceName(source).data();
        }
    }
    return "";
}

// The engine's refusals, read before it stops.
struct EngineRefusals {
    uint64_t overTotal = 0;
    uint64_t overAddress = 0;
};

} // namespace

int RunScan(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ScanOptions options;
    std::string error;
    if (!ParseScanOptions(arguments, options, error)) {
        std::fprintf(stderr, "orvdsc-scan: %s\nTry 'orvdsc-scan --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(ScanUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("orvdsc-scan %s\n", ORVDSC_VERSION);
        return 0;
    }
    // Without --source the scanner uses what this build has; a source asked for by name that
    // the build lacks is an error.
    const unsigned available = SourceBit(ServiceSource::Orvp) | PlatformSourceSet();
    if (const unsigned missing = options.sources & ~available; missing != 0) {
        std::fprintf(stderr, "orvdsc-scan: this build has no %s source\n",
                     FirstSourceName(missing));
        return 1;
    }
    const bool orvp = (options.sources & SourceBit(ServiceSource::Orvp)) != 0;
    const unsigned others = options.sources & ~SourceBit(ServiceSource::Orvp);

    // Made before any thread starts: the loop may hold the stop requests.
    std::unique_ptr<ScanLoop> loop = MakeScanLoop(others != 0);
    ScanPrinter printer(stdout, options.json);
    ScanRows rows(printer, !options.list);
    // The list limits bound the list of every source together.
    MergeLimits limits;
    limits.maxRows = options.maxEndpoints;
    limits.maxRowsPerAddress = options.maxEndpointsPerAddress;
    ServiceMerge merge(rows, limits);
    ScanSession session(*loop, merge, rows, stderr, options.list, options.verbose);
    rows.onStatus = [&session](const SourceStatus& status) { session.OnSourceStatus(status); };

    DiscoveryConfig defaults = options.MakeConfig();
    ScanFactory factory(session);
    if (orvp) {
        DiscoveryEnvironment environment;
        environment.defaults = &defaults;
        environment.factory = &factory;
        if (!InitSockets() || !StartDiscovery(environment)) {
            std::fprintf(stderr, "orvdsc-scan: discovery could not start (check --option and "
                                 "the addresses)\n");
            return 1;
        }
    } else if (options.list || options.verbose) {
        // Without the engine's query rounds, the list's clock keeps the pace of the queries.
        loop->StartClock(options.queryInterval, [&session] { session.OnClockRound(); });
    }
    std::unique_ptr<PlatformSources> platform =
        MakePlatformSources(others, options.interfaces, merge);
    if (platform) {
        platform->Start();
    }

    loop->Run(options.timeoutSeconds);

    EngineRefusals refusals;
    if (orvp) {
        const DiscoveryCounters& counters = CurrentDiscoverer()->Counters();
        refusals.overTotal = counters.overTotalCap.load();
        refusals.overAddress = counters.overAddressCap.load();
        StopDiscovery();
    }
    // The worker has ended: what it posted last goes into the list too.
    loop->Drain();
    std::string summary = options.verbose && platform ? platform->Summary(session.Statuses()) : "";
    platform.reset();

    if (options.list) {
        printer.PrintList(rows.Sorted());
    }
    std::fputs(summary.c_str(), stderr);
    std::fputs(RefusalLine(refusals.overTotal + merge.Counters().overTotalCap,
                           refusals.overAddress + merge.Counters().overAddressCap)
                   .c_str(),
               stderr);
    if (options.list && rows.Count() == 0) {
        return 3;
    }
    return 0;
}

} // namespace orvdsc
