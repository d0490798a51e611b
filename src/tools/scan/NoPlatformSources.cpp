// A build without the sources of other protocols (ORVDSC_SOURCES off, no Avahi or GUPnP, or
// Windows until it has its own): the scanner finds devices by our own protocol only.
#include "tools/scan/DirectScanLoop.h"
#include "tools/scan/PlatformSources.h"

namespace orvdsc {

unsigned PlatformSourceSet() {
    return 0;
}

std::unique_ptr<ScanLoop> MakeScanLoop(bool) {
    return std::make_unique<DirectScanLoop>();
}

std::unique_ptr<PlatformSources> MakePlatformSources(unsigned, const std::vector<std::string>&,
                                                     ServiceSink&) {
    return nullptr;
}

} // namespace orvdsc
