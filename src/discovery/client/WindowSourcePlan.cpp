/*
 * Scans the engine's nullptr-terminated socket options for a loopback bind; a null list leaves the
 * default plan.
 */
#include "discovery/client/WindowSourcePlan.h"

#include "discovery/engine/DiscoveryConfig.h"

#include <cstring>

namespace orvdsc {

WindowSourcePlan PlanWindowSources(const DiscoveryConfig& config) {
    WindowSourcePlan plan;
    for (const char* const* option = config.socketOptions; option != nullptr && *option != nullptr;
         ++option) {
        // Nine is the length of "bind:127.", so a bind to any 127.x address matches.
        if (std::strncmp(*option, "bind:127.", 9) == 0) {
            plan.dnsSd = false;
            plan.ssdpInterfaces = {"lo"};
        }
    }
    return plan;
}

} // namespace orvdsc
