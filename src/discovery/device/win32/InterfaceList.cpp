// The Windows side of the interface list: GetAdaptersAddresses, with each IPv4 unicast address,
// its prefix length and the adapter's IPv4 interface index, which is the index that a received
// datagram's IP_PKTINFO names.
#include "discovery/device/InterfaceList.h"

#include <vector>
#include <winsock2.h>
// These build on winsock2.h.
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include "text/Status.h"

namespace orvdsc {

namespace {

// A netmask of `prefixLength` leading one bits, in network order.
uint32_t NetmaskOf(unsigned prefixLength) {
    const uint32_t hostOrder = prefixLength == 0    ? 0
                               : prefixLength >= 32 ? 0xFFFFFFFFu
                                                    : ~((1u << (32 - prefixLength)) - 1u);
    return htonl(hostOrder);
}

// The other end of a point-to-point link: Windows lists it as the link's gateway, not as an
// address of the adapter.
uint32_t PeerOf(const IP_ADAPTER_ADDRESSES& adapter) {
    if (adapter.IfType != IF_TYPE_PPP) {
        return 0;
    }
    for (const IP_ADAPTER_GATEWAY_ADDRESS* gateway = adapter.FirstGatewayAddress;
         gateway != nullptr; gateway = gateway->Next) {
        const sockaddr* address = gateway->Address.lpSockaddr;
        if (address != nullptr && address->sa_family == AF_INET) {
            return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
        }
    }
    return 0;
}

// The adapter list into `buffer`, which grows as the system asks; ERROR_SUCCESS or the error.
ULONG ReadAdapters(std::vector<unsigned char>& buffer) {
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                        GAA_FLAG_SKIP_FRIENDLY_NAME | GAA_FLAG_INCLUDE_GATEWAYS;
    ULONG size = 16384;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list can grow between the call that sizes it and the one that reads it: a few tries.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.assign(size, 0);
        result = GetAdaptersAddresses(
            AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    return result;
}

} // namespace

int ListInterfaceAddresses(std::vector<InterfaceAddress>& addresses) {
    addresses.clear();
    std::vector<unsigned char> buffer;
    const ULONG result = ReadAdapters(buffer);
    if (result == ERROR_NO_DATA) {
        return ST_OK; // no adapter at all
    }
    if (result != ERROR_SUCCESS) {
        return ST_SYSTEM;
    }
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfIndex == 0) {
            continue;
        }
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
             unicast != nullptr; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET) {
                continue;
            }
            InterfaceAddress item;
            item.index = adapter->IfIndex;
            item.address = reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
            item.netmask = NetmaskOf(unicast->OnLinkPrefixLength);
            item.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
            item.peer = PeerOf(*adapter);
            addresses.push_back(item);
        }
    }
    return ST_OK;
}

} // namespace orvdsc
