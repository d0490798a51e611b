#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "discovery/sources/ServiceSink.h"
#include "tools/scan/ScanLoop.h"

namespace orvdsc {

// The sources of other protocols that this build has (DNS-SD and SSDP on Linux with GLib), and
// the loop they need. Builds without them have none and a DirectScanLoop.

// The SourceBit set of the sources besides our own protocol that this build can run.
unsigned PlatformSourceSet();

// The scanner's loop: one the platform sources can run on when `forPlatformSources`, otherwise
// a DirectScanLoop. Made before any thread starts.
std::unique_ptr<ScanLoop> MakeScanLoop(bool forPlatformSources);

// The latest status of each source, by ServiceSource.
using SourceStatuses = std::array<SourceStatus, SERVICE_SOURCE_COUNT>;

// The running sources of other protocols.
class PlatformSources {
  public:
    virtual ~PlatformSources() = default;
    // Starts every source; records and statuses follow on the loop.
    virtual void Start() = 0;
    // One line per source (SourceSummaryLine) for the summary of --verbose.
    virtual std::string Summary(const SourceStatuses& latest) const = 0;
};

// The sources of `sources` (a SourceBit set; bits this build lacks are ignored) delivering into
// `sink` on the loop made by MakeScanLoop(true). `interfaces`, when not empty, narrows them to
// interfaces of these names. NULL when none of them is in this build.
std::unique_ptr<PlatformSources> MakePlatformSources(unsigned sources,
                                                     const std::vector<std::string>& interfaces,
                                                     ServiceSink& sink);

} // namespace orvdsc
