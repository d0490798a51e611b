#include "tools/scan/ScanCommand.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Version.h"
#include "tools/scan/PlatformSources.h"
#include "tools/scan/ScanOptions.h"
#include "tools/scan/ScanRun.h"

namespace orvdsc {

namespace {

// Reads the command line; the exit status when the scanner ends here (bad options, help,
// version), nothing when it goes on to scan.
std::optional<int> ReadCommandLine(int argc, char** argv, ScanOptions& options) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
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
    return std::nullopt;
}

// Without --source the scanner uses what this build has; a source asked for by name that the
// build lacks is an error (with a message).
bool KeepToTheBuild(ScanOptions& options) {
    const unsigned available = SourceBit(ServiceSource::Orvp) | PlatformSourceSet();
    const unsigned missing = options.sources & ~available;
    for (ServiceSource source : {ServiceSource::Orvp, ServiceSource::DnsSd, ServiceSource::Ssdp}) {
        if (options.sourcesGiven && (missing & SourceBit(source)) != 0) {
            std::fprintf(stderr, "orvdsc-scan: this build has no %s source\n",
                         std::string(ServiceSourceName(source)).c_str());
            return false;
        }
    }
    options.sources &= available;
    return true;
}

} // namespace

int RunScan(int argc, char** argv) {
    ScanOptions options;
    if (std::optional<int> status = ReadCommandLine(argc, argv, options)) {
        return *status;
    }
    if (!KeepToTheBuild(options)) {
        return 1;
    }
    ScanRun run(options);
    if (!run.Start()) {
        return 1;
    }
    run.Wait();
    return run.Finish();
}

} // namespace orvdsc
