// The POSIX side of the interface list: getifaddrs, whose link entries (AF_PACKET) give every
// interface with its index and flags and whose IPv4 entries give the addresses.
#include "discovery/engine/NetInterface.h"

#include <algorithm>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include "text/Status.h"

namespace orvdsc {

namespace {

// An address label such as "eth0:1" belongs to the interface "eth0".
std::string BaseName(const char* label) {
    std::string name(label);
    return name.substr(0, name.find(':'));
}

NetInterface& EntryFor(std::vector<NetInterface>& interfaces, const std::string& name) {
    for (NetInterface& known : interfaces) {
        if (known.name == name) {
            return known;
        }
    }
    NetInterface added;
    added.name = name;
    interfaces.push_back(added);
    return interfaces.back();
}

void TakeFlags(NetInterface& entry, unsigned flags) {
    entry.up = (flags & IFF_UP) != 0;
    entry.loopback = (flags & IFF_LOOPBACK) != 0;
    entry.multicast = (flags & IFF_MULTICAST) != 0;
}

} // namespace

int ListNetInterfaces(std::vector<NetInterface>& interfaces) {
    interfaces.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return ST_SYSTEM;
    }
    for (const ifaddrs* item = list; item != nullptr; item = item->ifa_next) {
        if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_PACKET) {
            continue;
        }
        NetInterface& entry = EntryFor(interfaces, item->ifa_name);
        entry.index = static_cast<uint32_t>(
            reinterpret_cast<const sockaddr_ll*>(item->ifa_addr)->sll_ifindex);
        TakeFlags(entry, item->ifa_flags);
    }
    for (const ifaddrs* item = list; item != nullptr; item = item->ifa_next) {
        if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        NetInterface& entry = EntryFor(interfaces, BaseName(item->ifa_name));
        if (entry.index == 0) {
            // Listed without a link entry: the flags come with the address.
            entry.index = if_nametoindex(entry.name.c_str());
            TakeFlags(entry, item->ifa_flags);
        }
        if (entry.address == 0) {
            entry.address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr;
        }
    }
    freeifaddrs(list);
    interfaces.erase(std::remove_if(interfaces.begin(), interfaces.end(),
                                    [](const NetInterface& entry) { return entry.index == 0; }),
                     interfaces.end());
    std::sort(interfaces.begin(), interfaces.end(),
              [](const NetInterface& a, const NetInterface& b) { return a.index < b.index; });
    return ST_OK;
}

} // namespace orvdsc
