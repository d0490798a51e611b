#pragma once

#include <string>
#include <vector>

#include "discovery/engine/DiscoveryConfig.h"
#include "discovery/sources/ServiceSource.h"

namespace orvdsc {

// Every source: our own protocol, DNS-SD and SSDP.
constexpr unsigned ALL_SCAN_SOURCES = SourceBit(ServiceSource::Orvp) |
                                      SourceBit(ServiceSource::DnsSd) |
                                      SourceBit(ServiceSource::Ssdp);

// The scanner's command line. Defaults are the program's built-in discovery defaults.
struct ScanOptions {
    std::string queryAddress;
    uint16_t queryPort = 0;
    uint16_t responsePort = 0;
    std::vector<std::string> socketOptions; // replaces the default list when given
    bool optionsGiven = false;
    std::vector<std::string> classes; // a class filter when given
    uint32_t queryInterval = 0;
    uint32_t expirySeconds = 0;
    uint32_t maxEndpoints = 0;
    uint32_t maxEndpointsPerAddress = 0;
    double timeoutSeconds = -1;          // negative: run until interrupted
    unsigned sources = ALL_SCAN_SOURCES; // SourceBit set; replaced by the first --source
    bool sourcesGiven = false;
    std::vector<std::string> interfaces; // limits discovery to these interfaces when given
    bool list = false;                   // print the settled list once instead of events
    bool verbose = false;                // query rounds and a summary per interface on stderr
    bool json = false;
    bool help = false;
    bool version = false;

    // Fills in the built-in defaults.
    ScanOptions();

    // The engine configuration of these options. The result points into this object (and its
    // pointer arrays), which must outlive it and stay unchanged.
    DiscoveryConfig MakeConfig();

  private:
    std::vector<const char*> optionPointers;
    std::vector<const char*> classPointers;
    std::vector<const char*> interfacePointers;
};

// Parses the arguments after the program name. Returns true, or false with a message for the
// user in `error` that names the option.
[[nodiscard]] bool ParseScanOptions(const std::vector<std::string>& arguments, ScanOptions& options,
                                    std::string& error);

// The usage text of --help.
const char* ScanUsage();

} // namespace orvdsc
