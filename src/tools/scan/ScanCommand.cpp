#include "tools/scan/ScanCommand.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Version.h"
#include "discovery/engine/DiscoveryLifecycle.h"
#include "tools/console/StopRequest.h"
#include "tools/scan/ScanDiscoverer.h"
#include "tools/scan/ScanOptions.h"

namespace orvdsc {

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
    StopDiscovery();
    return 0;
}

} // namespace orvdsc
