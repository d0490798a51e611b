// The POSIX side of the interface list: getifaddrs, with interface indexes taken from the
// link entries of the same listing.
#include "discovery/device/InterfaceList.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <string>

#include "text/Status.h"

namespace orvdsc {

namespace {

// Gives the IPv4 address of an entry in network order, or 0 when there is none or it is not IPv4;
// callers take 0 to mean no usable address.
uint32_t AddressOf(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) {
        return 0;
    }
    return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
}

// An address label such as "eth0:1" belongs to the interface "eth0".
std::string InterfaceName(const char* label) {
    std::string name(label);
    return name.substr(0, name.find(':'));
}

} // namespace

// Each IPv4 address of an interface that is up becomes one item, in listing order; a failed
// listing returns ST_SYSTEM with `addresses` empty.
int ListInterfaceAddresses(std::vector<InterfaceAddress>& addresses) {
    addresses.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return ST_SYSTEM;
    }
    // The first pass records each interface's index by name from its AF_PACKET link entry, so the
    // second pass needs no system call per address.
    std::map<std::string, uint32_t> indexes;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            indexes[entry->ifa_name] = static_cast<uint32_t>(link->sll_ifindex);
        }
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (AddressOf(entry->ifa_addr) == 0 || (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        InterfaceAddress item;
        const std::string name = InterfaceName(entry->ifa_name);
        auto known = indexes.find(name);
        // An alias label without its own link entry falls back to the system's lookup by name.
        item.index = known != indexes.end() ? known->second : if_nametoindex(name.c_str());
        // Index 0 means no interface was found, and such an address could never match a datagram's
        // arrival interface.
        if (item.index == 0) {
            continue;
        }
        item.address = AddressOf(entry->ifa_addr);
        item.netmask = AddressOf(entry->ifa_netmask);
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if ((entry->ifa_flags & IFF_POINTOPOINT) != 0) {
            item.peer = AddressOf(entry->ifa_dstaddr);
        }
        addresses.push_back(item);
    }
    freeifaddrs(list);
    return ST_OK;
}

} // namespace orvdsc
