#pragma once

#include <string>
#include <vector>

namespace orvdsc {

struct DiscoveryConfig;

// Which of the other discovery sources the window starts, given the engine's settings of its
// content. A content whose engine is bound to a loopback address (a test build that must stay on
// this machine) keeps SSDP on the loopback interface and leaves DNS-SD out: the Avahi daemon
// browses every interface it has, which the window cannot narrow. Every other content starts both
// on every interface. The build's own switches come on top of this.
struct WindowSourcePlan {
    bool dnsSd = true;
    bool ssdp = true;
    std::vector<std::string> ssdpInterfaces; // empty: every interface
};

WindowSourcePlan PlanWindowSources(const DiscoveryConfig& config);

} // namespace orvdsc
