#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvdsc {

// One network interface of this host as the system lists it.
struct NetInterface {
    uint32_t index = 0;     // the system's interface index, never 0 for a listed interface
    std::string name;       // "eth0", "wlan0"; on Windows the adapter's friendly name
    uint32_t address = 0;   // its first IPv4 address, network byte order; 0 when it has none
    bool up = false;        // administratively up
    bool loopback = false;  // the host's own loopback
    bool multicast = false; // can send and receive multicast
};

// Lists every interface of this host, up or not, with or without an IPv4 address, ordered by
// index. Returns 0, or 5 when the system cannot tell (the list is then empty).
[[nodiscard]] int ListNetInterfaces(std::vector<NetInterface>& interfaces);

// The interfaces that discovery queries on every interface goes out of, from `listed`: those
// that are up, have an IPv4 address and can multicast, loopback left out. When there is no such
// interface, loopback interfaces that are up with an address stand in (a host without a network,
// a private namespace). With `names` (a NULL-terminated list, or NULL for none) only interfaces
// of those names are taken, loopback among them, and no others stand in.
std::vector<NetInterface> ChooseQueryInterfaces(const std::vector<NetInterface>& listed,
                                                const char* const* names);

// True when `names` is NULL or holds `name`.
bool InterfaceNamed(const char* const* names, const std::string& name);

} // namespace orvdsc
