#include "tools/scan/ScanReport.h"

#include <utility>

namespace orvdsc {

namespace {

const char PREFIX[] = "orvdsc-scan: ";

std::string StateText(const SourceStatus& status) {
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
    return "";
}

std::string Number(uint64_t value) {
    return std::to_string(static_cast<unsigned long long>(value));
}

} // namespace

std::string SourceStatusLine(const SourceStatus& status) {
    return PREFIX + std::string(ServiceSourceName(status.source)) + ": " + StateText(status) + "\n";
}

std::string SourceSummaryLine(const SourceStatus& status, const SourceCounters& c) {
    std::string line = PREFIX + std::string(ServiceSourceName(status.source)) + ": " +
                       StateText(status) + "; " + Number(c.announced) + " announced, " +
                       Number(c.added) + " added, " + Number(c.changed) + " changed, " +
                       Number(c.removed) + " removed";
    const std::pair<uint64_t, const char*> drops[] = {
        {c.schemeNotListed, "with a scheme not listed"},
        {c.foreignHost, "on another host"},
        {c.badUrl, "with a bad URL"},
        {c.notIpv4, "not on IPv4"},
        {c.overCap, "over the cap"},
        {c.lookupFailed, "failed look-ups"},
        {c.attributesCut, "TXT pairs cut"},
    };
    std::string dropped;
    for (const auto& [count, what] : drops) {
        if (count > 0) {
            dropped += (dropped.empty() ? "" : ", ") + Number(count) + " " + what;
        }
    }
    return line + (dropped.empty() ? "" : "; dropped: " + dropped) + "\n";
}

std::string RefusalLine(uint64_t overTotal, uint64_t overAddress) {
    if (overTotal == 0 && overAddress == 0) {
        return "";
    }
    return PREFIX + std::string("answers of new devices dropped: ") + Number(overTotal) +
           " at --max-endpoints, " + Number(overAddress) + " at --max-per-address\n";
}

} // namespace orvdsc
