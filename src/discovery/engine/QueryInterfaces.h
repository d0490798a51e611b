#pragma once

#include <cstdint>
#include <vector>

#include "discovery/engine/DiagnosisBoard.h"
#include "discovery/engine/EngineOptions.h"
#include "discovery/engine/InterfaceWatch.h"
#include "discovery/engine/NetInterface.h"
#include "discovery/engine/UdpChannel.h"

namespace orvdsc {

// The interfaces of this host as the engine follows them: the system's listing (for the names
// of arrival interfaces and the diagnosis), the interfaces that queries go out of when a
// "mcast-all:" option asks for every interface, and the group memberships on them. Interfaces
// that come, go or change are followed through the InterfaceWatch, or where the system gives no
// notices by listing them again at each query round.
//
// Start and Stop run on the controlling thread while the worker does not run; everything else
// on the worker.
class QueryInterfaces {
  public:
    // Opens the watch, lists the interfaces and joins every "mcast-all:" group on each chosen
    // one. `names`: the configured interfaces (NULL for all). Never fails: without a listing the
    // queries leave by the system's choice of interface.
    void Start(UdpChannel& channel, const EngineOptions& options, const char* const* names,
               DiagnosisBoard& board);
    // Closes the watch and forgets the interfaces (the channel's close ends the memberships).
    void Stop();

    // Lists the interfaces again, joins the groups on interfaces newly chosen and leaves them on
    // those no longer chosen. Returns true when an interface was added to those queried.
    bool Refresh(UdpChannel& channel, DiagnosisBoard& board);

    InterfaceWatch& Watch() { return watch; }
    // True when queries to a multicast address go out interface by interface.
    bool PerInterface() const { return !groups.empty() || !sendInterfaces.empty(); }
    // True when the queries go out of the interfaces chosen for "mcast-all:".
    bool EveryInterface() const { return !groups.empty(); }
    // The interfaces chosen for "mcast-all:", by index.
    const std::vector<NetInterface>& Queried() const { return queried; }
    // The interface addresses of "mcast:G,I" options.
    const std::vector<uint32_t>& SendInterfaces() const { return sendInterfaces; }
    // The listed interface that has this IPv4 address as its first one, or 0.
    uint32_t IndexOfAddress(uint32_t address) const;
    // True when the configuration names interfaces: then queries never leave by the system's
    // choice, as that could be an interface left out.
    bool Restricted() const { return names != nullptr; }

  private:
    void Join(UdpChannel& channel, const NetInterface& entry);
    void Leave(UdpChannel& channel, const NetInterface& entry);

    std::vector<uint32_t> groups;
    std::vector<uint32_t> sendInterfaces;
    const char* const* names = nullptr;
    std::vector<NetInterface> listed;
    std::vector<NetInterface> queried;
    InterfaceWatch watch;
};

} // namespace orvdsc
