#include "tools/scan/ScanCommand.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Version.h"
#include "discovery/engine/Discoverer.h"
#include "discovery/engine/DiscoveryLifecycle.h"
#include "tools/common/StopRequest.h"
#include "tools/scan/ScanDiscoverer.h"
#include "tools/scan/ScanOptions.h"

namespace orvdsc {

namespace {

// Devices that the limits kept out of the list would otherwise go unnoticed.
void ReportRefusals(const DiscoveryCounters& counters) {
    const auto total = static_cast<unsigned long long>(counters.overTotalCap.load());
    const auto perAddress = static_cast<unsigned long long>(counters.overAddressCap.load());
    if (total > 0 || perAddress > 0) {
        std::fprintf(stderr,
                     "orvdsc-scan: answers of new devices dropped: %llu at --max-endpoints, "
                     "%llu at --max-per-address\n",
                     total, perAddress);
    }
}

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
    // Held before the worker starts, so that the requests wait here and not in the worker.
    HoldStopRequests();

    DiscoveryConfig defaults = options.MakeConfig();
    ScanPrinter printer(stdout, options.json);
    ScanFactory factory(printer);
    DiscoveryEnvironment environment;
    environment.defaults = &defaults;
    environment.factory = &factory;
    if (!InitSockets() || !StartDiscovery(environment)) {
        std::fprintf(stderr, "orvdsc-scan: discovery could not start (check --option and the "
                             "addresses)\n");
        return 1;
    }
    WaitForStopRequest(options.timeoutSeconds);
    ReportRefusals(CurrentDiscoverer()->Counters());
    StopDiscovery();
    return 0;
}

} // namespace orvdsc
