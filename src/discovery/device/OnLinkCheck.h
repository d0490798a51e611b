#pragma once

#include <cstdint>
#include <vector>

namespace orvdsc {

// One IPv4 address of a network interface, as the system lists it. Addresses are in network
// order.
struct InterfaceAddress {
    uint32_t index = 0;   // the interface's index
    uint32_t address = 0; // the interface's own address
    uint32_t netmask = 0;
    uint32_t peer = 0; // the other end of a point-to-point link, else 0
    bool loopback = false;
};

// Whether a query from `source` that arrived on the interface `receivingIndex` may be
// answered: the source must be a host on a subnet of that interface, as a querier that can
// hear the answer on the same link is. An answer to any other address could only be a
// reflection at a forged sender.
//
// - Addresses that name no single host never qualify: 0.0.0.0/8, multicast, the reserved
//   block 240.0.0.0/4 and the broadcast address, and on subnets of 30 bits or fewer the
//   subnet's own network and broadcast addresses (an answer there would reach every host).
// - On a point-to-point interface, the peer qualifies.
// - On the loopback interface, loopback sources (127.0.0.0/8) and the host's own addresses on
//   any interface qualify: only this host can send there.
// - An interface with no address in `interfaces` accepts nothing.
bool IsOnLinkSource(uint32_t source, uint32_t receivingIndex,
                    const std::vector<InterfaceAddress>& interfaces);

} // namespace orvdsc
