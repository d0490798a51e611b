/*
 * Turns source identities, states and drop counters into short English phrases; each function
 * reads only its argument.
 */
#include "discovery/sources/SourceStatusText.h"

namespace orvdsc {

std::string_view ServiceSourceTitle(ServiceSource source) {
    switch (source) {
    case ServiceSource::Orvp:
        return "ORVP";
    case ServiceSource::DnsSd:
        return "DNS-SD";
    case ServiceSource::Ssdp:
        return "SSDP";
    }
    // Reached only for a value outside the three enumerators; it falls back to the first title.
    return "ORVP";
}

std::string SourceStateText(const SourceStatus& status) {
    // A non-empty detail wins over the state: {Unavailable, "daemon not running"} gives "daemon
    // not running".
    if (!status.detail.empty()) {
        return status.detail;
    }
    switch (status.state) {
    case SourceState::Running:
        return "running";
    case SourceState::Unavailable:
        return "unavailable";
    case SourceState::Failed:
        return "failed";
    }
    // Reached only for a state outside the enum.
    return "";
}

std::vector<SourceDrop> SourceDrops(const SourceCounters& c) {
    // The table order is the output order, so reordering it changes what the summary lists first.
    const SourceDrop all[] = {
        {c.schemeNotListed, "with a scheme not listed"},
        {c.foreignHost, "on another host"},
        {c.badUrl, "with a bad URL"},
        {c.notIpv4, "not on IPv4"},
        {c.overCap, "over the cap"},
        {c.lookupFailed, "failed look-ups"},
        {c.attributesCut, "TXT pairs cut"},
    };
    std::vector<SourceDrop> drops;
    for (const SourceDrop& drop : all) {
        // Zero counts are left out, so all-zero counters give an empty vector.
        if (drop.count > 0) {
            drops.push_back(drop);
        }
    }
    return drops;
}

} // namespace orvdsc
