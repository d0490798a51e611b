/*
 * Maps each service source to its option and event name, and back.
 */
#include "discovery/sources/ServiceSource.h"

namespace orvdsc {

std::string_view ServiceSourceName(ServiceSource source) {
    switch (source) {
    case ServiceSource::Orvp:
        return "orvp";
    case ServiceSource::DnsSd:
        return "dns-sd";
    case ServiceSource::Ssdp:
        return "ssdp";
    }
    // Reached only for a value outside the three enumerators.
    return "orvp";
}

std::optional<ServiceSource> ParseServiceSource(std::string_view name) {
    for (auto source : {ServiceSource::Orvp, ServiceSource::DnsSd, ServiceSource::Ssdp}) {
        // An exact, case-sensitive match.
        if (ServiceSourceName(source) == name) {
            return source;
        }
    }
    return std::nullopt;
}

} // namespace orvdsc
