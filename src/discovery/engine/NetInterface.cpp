#include "discovery/engine/NetInterface.h"

namespace orvdsc {

bool InterfaceNamed(const char* const* names, const std::string& name) {
    if (names == nullptr) {
        return true;
    }
    for (const char* const* wanted = names; *wanted != nullptr; ++wanted) {
        if (name == *wanted) {
            return true;
        }
    }
    return false;
}

std::vector<NetInterface> ChooseQueryInterfaces(const std::vector<NetInterface>& listed,
                                                const char* const* names) {
    std::vector<NetInterface> chosen;
    std::vector<NetInterface> loopbacks;
    for (const NetInterface& candidate : listed) {
        if (!candidate.up || candidate.address == 0 || !InterfaceNamed(names, candidate.name)) {
            continue;
        }
        // The loopback interface does not claim multicast, yet carries it once a route for the
        // multicast range points at it.
        if (candidate.loopback) {
            loopbacks.push_back(candidate);
        } else if (candidate.multicast) {
            chosen.push_back(candidate);
        }
    }
    if (names != nullptr) {
        // Named interfaces are taken as named, loopback included.
        chosen.insert(chosen.end(), loopbacks.begin(), loopbacks.end());
    } else if (chosen.empty()) {
        chosen = loopbacks;
    }
    return chosen;
}

} // namespace orvdsc
