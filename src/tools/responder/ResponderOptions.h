#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvdsc {

class Responder;
struct ResponderConfig;

// The daemon's command line.
struct ResponderOptions {
    std::vector<std::string> devices;  // --device FIELDS
    uint32_t generate = 0;             // --generate N: N generated devices
    uint16_t generatePortBase = 10000; // --generate-port-base N
    std::vector<std::string> sources;  // --source A: loopback addresses to answer from
    std::string listenAddress;         // --listen A: local address of the query socket
    uint16_t queryPort = 1176;         // --query-port N (0: a port the system chooses)
    uint16_t responsePort = 1175;      // --response-port N: when a query names none
    std::string group = "238.17.40.9"; // --group G; --no-group: join none
    std::string interfaceAddress;      // --interface A: join the group there
    uint32_t answersPerSecond = 200;   // --rate N per querier; 0 only on loopback

    // Answer bytes per second: --querier-budget BYTES to each querier address, --total-budget
    // BYTES to all together; 0 (no limit), like --rate 0 (no limits at all), only on loopback.
    uint32_t querierBytesPerSecond = 16384;
    uint32_t totalBytesPerSecond = 65536;

    bool help = false;
    bool version = false;

    // The responder's settings.
    ResponderConfig MakeConfig() const;
    // Adds every device (given and generated) to `responder`; false with a message when one
    // is not valid.
    [[nodiscard]] bool AddDevices(Responder& responder, std::string& error) const;
};

// Parses the arguments after the program name; false with a message in `error` that names the
// option.
[[nodiscard]] bool ParseResponderOptions(const std::vector<std::string>& arguments,
                                         ResponderOptions& options, std::string& error);

// The usage text of --help.
const char* ResponderUsage();

} // namespace orvdsc
