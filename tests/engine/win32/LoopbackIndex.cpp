#include "engine/LoopbackIndex.h"

#include <vector>
#include <winsock2.h>
// These build on winsock2.h.
#include <iphlpapi.h>

namespace orvdsc::test {

uint32_t LoopbackInterfaceIndex() {
    // The address table of the older IP Helper interface, apart from the adapter list that the
    // code under test reads: the index of the row that holds 127.0.0.1.
    ULONG size = 0;
    if (GetIpAddrTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER) {
        return 0;
    }
    std::vector<unsigned char> buffer(size);
    auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
    if (table == nullptr || GetIpAddrTable(table, &size, FALSE) != NO_ERROR) {
        return 0;
    }
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        if (table->table[i].dwAddr == htonl(INADDR_LOOPBACK)) {
            return table->table[i].dwIndex;
        }
    }
    return 0;
}

} // namespace orvdsc::test
