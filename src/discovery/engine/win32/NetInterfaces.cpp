// The Windows side of the interface list: GetAdaptersAddresses for IPv4, with each adapter's
// IPv4 interface index, its friendly name in UTF-8 and its first unicast address.
#include "discovery/engine/NetInterface.h"

#include <algorithm>
#include <winsock2.h>
#include <ws2tcpip.h>
// iphlpapi.h needs the socket headers first.
#include <iphlpapi.h>

#include "text/Status.h"

namespace orvdsc {

namespace {

std::string Utf8Of(const wchar_t* text) {
    if (text == nullptr || *text == L'\0') {
        return {};
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
    converted.resize(static_cast<std::size_t>(size - 1));
    return converted;
}

uint32_t FirstIpv4Address(const IP_ADAPTER_UNICAST_ADDRESS* address) {
    for (; address != nullptr; address = address->Next) {
        const SOCKADDR* raw = address->Address.lpSockaddr;
        if (raw != nullptr && raw->sa_family == AF_INET) {
            return reinterpret_cast<const sockaddr_in*>(raw)->sin_addr.s_addr;
        }
    }
    return 0;
}

} // namespace

int ListNetInterfaces(std::vector<NetInterface>& interfaces) {
    interfaces.clear();
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    std::vector<ULONGLONG> storage; // 8-byte aligned, as the adapter records need
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the call that tells the size and the one that fills it.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        storage.assign(size / sizeof(ULONGLONG) + 1, 0);
        size = static_cast<ULONG>(storage.size() * sizeof(ULONGLONG));
        result =
            GetAdaptersAddresses(AF_INET, flags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(storage.data()), &size);
    }
    if (result == ERROR_NO_DATA) {
        return ST_OK;
    }
    if (result != NO_ERROR) {
        return ST_SYSTEM;
    }
    for (const auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(storage.data());
         adapter != nullptr; adapter = adapter->Next) {
        NetInterface entry;
        entry.index = adapter->IfIndex;
        if (entry.index == 0) {
            continue;
        }
        entry.name = Utf8Of(adapter->FriendlyName);
        if (entry.name.empty()) {
            entry.name = adapter->AdapterName != nullptr ? adapter->AdapterName : "";
        }
        entry.address = FirstIpv4Address(adapter->FirstUnicastAddress);
        entry.up = adapter->OperStatus == IfOperStatusUp;
        entry.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        entry.multicast = (adapter->Flags & IP_ADAPTER_NO_MULTICAST) == 0;
        interfaces.push_back(entry);
    }
    std::sort(interfaces.begin(), interfaces.end(),
              [](const NetInterface& a, const NetInterface& b) { return a.index < b.index; });
    return ST_OK;
}

} // namespace orvdsc
