#include "discovery/engine/QueryInterfaces.h"

#include "text/Status.h"

namespace orvdsc {

namespace {

bool Holds(const std::vector<NetInterface>& list, const NetInterface& entry) {
    for (const NetInterface& known : list) {
        if (known.index == entry.index && known.address == entry.address) {
            return true;
        }
    }
    return false;
}

} // namespace

void QueryInterfaces::Start(UdpChannel& channel, const EngineOptions& options,
                            const char* const* configuredNames, DiagnosisBoard& board) {
    groups = options.everyInterfaceGroups;
    sendInterfaces = options.sendInterfaces;
    names = configuredNames;
    listed.clear();
    queried.clear();
    board.SetFollowsInterfaces(watch.Open());
    Refresh(channel, board);
}

void QueryInterfaces::Stop() {
    watch.Close();
    listed.clear();
    queried.clear();
}

bool QueryInterfaces::Refresh(UdpChannel& channel, DiagnosisBoard& board) {
    std::vector<NetInterface> fresh;
    if (ListNetInterfaces(fresh) != ST_OK) {
        // Nothing is known now; what was joined stays joined until the system says otherwise.
        return false;
    }
    std::vector<NetInterface> chosen;
    if (!groups.empty()) {
        chosen = ChooseQueryInterfaces(fresh, names);
    }
    // An interface whose address changed is left and joined again, so that a system that goes
    // by addresses (Windows) follows it.
    for (const NetInterface& old : queried) {
        if (!Holds(chosen, old)) {
            Leave(channel, old);
        }
    }
    bool added = false;
    for (const NetInterface& entry : chosen) {
        if (!Holds(queried, entry)) {
            Join(channel, entry);
            added = true;
        }
    }
    listed = std::move(fresh);
    queried = std::move(chosen);
    board.TakeListing(listed, queried);
    return added;
}

uint32_t QueryInterfaces::IndexOfAddress(uint32_t address) const {
    for (const NetInterface& entry : listed) {
        if (entry.address == address) {
            return entry.index;
        }
    }
    return 0;
}

void QueryInterfaces::Join(UdpChannel& channel, const NetInterface& entry) {
    for (uint32_t group : groups) {
        // A join that fails (the membership limit, an interface gone again) costs only the
        // group's traffic on it: answers come to the socket's own address anyway.
        static_cast<void>(channel.JoinGroupOn(group, entry.index, entry.address));
    }
}

void QueryInterfaces::Leave(UdpChannel& channel, const NetInterface& entry) {
    for (uint32_t group : groups) {
        static_cast<void>(channel.LeaveGroupOn(group, entry.index, entry.address));
    }
}

} // namespace orvdsc
