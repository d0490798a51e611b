/*
 * Walks a block of Winsock control messages by hand, copying each header out before reading it,
 * and returns the interface index from the first IP_PKTINFO message, or 0.
 */
#include "discovery/engine/win32/ArrivalInterface.h"

#include <cstring>
#include <winsock2.h>
// These build on winsock2.h.
#include <mswsock.h>
#include <ws2tcpip.h>

namespace orvdsc {

uint32_t ArrivalInterface(const char* control, std::size_t length) {
    // Where a message's data begins, after its header.
    constexpr std::size_t DATA_OFFSET = WSA_CMSGDATA_ALIGN(sizeof(WSACMSGHDR));
    std::size_t offset = 0;
    while (length - offset >= sizeof(WSACMSGHDR)) {
        WSACMSGHDR header;
        // Copied rather than cast, so a block at any alignment can be read.
        std::memcpy(&header, control + offset, sizeof header);
        const std::size_t left = length - offset;
        if (header.cmsg_len < DATA_OFFSET || header.cmsg_len > left) {
            return 0;
        }
        if (header.cmsg_level == IPPROTO_IP && header.cmsg_type == IP_PKTINFO &&
            header.cmsg_len >= DATA_OFFSET + sizeof(IN_PKTINFO)) {
            IN_PKTINFO info;
            std::memcpy(&info, control + offset + DATA_OFFSET, sizeof info);
            return static_cast<uint32_t>(info.ipi_ifindex);
        }
        // Never zero, since cmsg_len is at least DATA_OFFSET, so the walk always moves forward; a
        // step reaching the block's end leaves nothing more to read.
        const std::size_t step = WSA_CMSGHDR_ALIGN(header.cmsg_len);
        if (step >= left) {
            break;
        }
        offset += step;
    }
    return 0;
}

} // namespace orvdsc
