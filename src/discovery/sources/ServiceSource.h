#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvdsc {

// Where a record of a device's web page came from. The order is the order of precedence when two
// sources name the same page: our own protocol first, then DNS-SD, then SSDP.
enum class ServiceSource : uint8_t {
    Orvp = 0,  // the discovery engine's own protocol
    DnsSd = 1, // multicast DNS service discovery through the system's Avahi daemon
    Ssdp = 2,  // SSDP announcements with a UPnP device description
};

constexpr int SERVICE_SOURCE_COUNT = 3;

// "orvp", "dns-sd" or "ssdp": the names the scanner's options and JSON events use.
std::string_view ServiceSourceName(ServiceSource source);

// The source with that exact name, or nothing.
[[nodiscard]] std::optional<ServiceSource> ParseServiceSource(std::string_view name);

// The bit of a source in a set of sources (bit 0 for Orvp).
constexpr unsigned SourceBit(ServiceSource source) {
    return 1u << static_cast<unsigned>(source);
}

} // namespace orvdsc
