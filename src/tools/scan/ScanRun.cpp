/*
 * Wires one scan together. The constructor builds the loop, printer, list, merge and session in
 * member order. Start launches the engine for the own protocol and the platform sources for the
 * rest. Wait runs the loop. Finish stops the engine, drains the loop, prints the list and writes
 * the stderr reports. The destructor stops the engine if Finish has not already done so.
 */
#include "tools/scan/ScanRun.h"

#include <cstdio>
#include <string>

#include "discovery/engine/Discoverer.h"
#include "discovery/engine/DiscoveryLifecycle.h"
#include "tools/scan/ScanReport.h"

namespace orvdsc {

namespace {

// The list limits bound the list of every source together.
MergeLimits ListLimits(const ScanOptions& options) {
    MergeLimits limits;
    limits.maxRows = options.maxEndpoints;
    limits.maxRowsPerAddress = options.maxEndpointsPerAddress;
    return limits;
}

} // namespace

ScanRun::ScanRun(ScanOptions& scanOptions)
    : options(scanOptions), orvp((options.sources & SourceBit(ServiceSource::Orvp)) != 0),
      others(options.sources & ~SourceBit(ServiceSource::Orvp)),
      // Made before any thread starts: the loop may hold the stop requests.
      loop(MakeScanLoop(others != 0)), printer(stdout, options.json), rows(printer, !options.list),
      merge(rows, ListLimits(options)),
      session(*loop, merge, rows, stderr, options.list, options.verbose),
      defaults(options.MakeConfig()), factory(session) {
    // Statuses that reach the list are forwarded to the session, which records them and tells
    // them.
    rows.onStatus = [this](const SourceStatus& status) { session.OnSourceStatus(status); };
}

ScanRun::~ScanRun() {
    if (engineStarted) {
        StopDiscovery();
    }
}

bool ScanRun::Start() {
    if (orvp) {
        DiscoveryEnvironment environment;
        environment.defaults = &defaults;
        environment.factory = &factory;
        // InitSockets runs before StartDiscovery. If either fails, engineStarted stays false, so
        // neither StopEngine nor the destructor calls StopDiscovery.
        if (!InitSockets() || !StartDiscovery(environment)) {
            std::fprintf(stderr, "orvdsc-scan: discovery could not start (check --option and "
                                 "the addresses)\n");
            return false;
        }
        engineStarted = true;
    } else if (options.list || options.verbose) {
        // Without the engine's query rounds, the list's clock keeps the pace of the queries.
        static_cast<void>(
            loop->StartClock(options.queryInterval, [this] { session.OnClockRound(); }));
    }
    // A null result is skipped.
    platform = MakePlatformSources(others, options.interfaces, merge);
    if (platform) {
        platform->Start();
    }
    return true;
}

void ScanRun::Wait() {
    loop->Run(options.timeoutSeconds);
}

ScanRun::EngineReport ScanRun::StopEngine() {
    EngineReport report;
    if (engineStarted) {
        // The counters and the diagnosis are read only while engineStarted holds, before
        // StopDiscovery.
        const DiscoveryCounters& counters = CurrentDiscoverer()->Counters();
        report.overTotal = counters.overTotalCap.load();
        report.overAddress = counters.overAddressCap.load();
        if (options.verbose) {
            report.interfaces = InterfaceSummary(CurrentDiscoverer()->Diagnosis());
        }
        StopDiscovery();
        engineStarted = false;
    }
    return report;
}

int ScanRun::Finish() {
    EngineReport engine = StopEngine();
    // The worker has ended: what it posted last goes into the list too.
    loop->Drain();
    // The summary is built from platform before it is reset.
    std::string summary = options.verbose && platform ? platform->Summary(session.Statuses()) : "";
    platform.reset();

    if (options.list) {
        printer.PrintList(rows.Sorted());
    }
    std::fputs((engine.interfaces + summary).c_str(), stderr);
    // Each figure is the engine's count plus the merge's: 2 refused by the engine and 1 by the
    // merge report 3 at --max-endpoints.
    std::fputs(RefusalLine(engine.overTotal + merge.Counters().overTotalCap,
                           engine.overAddress + merge.Counters().overAddressCap)
                   .c_str(),
               stderr);
    // Status 3 is returned only for --list with no rows; a run that prints events and finds
    // nothing still returns 0.
    return options.list && rows.Count() == 0 ? 3 : 0;
}

} // namespace orvdsc
