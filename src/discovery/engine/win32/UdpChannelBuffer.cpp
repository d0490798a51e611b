// The Windows side of the channel's receive buffer: raised as far as the system allows. Windows
// Sockets tells each datagram's arrival interface, but keeps no count of dropped datagrams.
#include "discovery/engine/UdpChannel.h"

#include <climits>
#include <winsock2.h>

#include "text/Status.h"

namespace orvdsc {

int UdpChannel::ReportArrivalAndOverflow() {
    // The interface where the provider tells it (an old stack may not: the index stays 0), but
    // never the drop count: never both.
    static_cast<void>(ReportReceivingInterface());
    return ST_SYSTEM;
}

uint32_t UdpChannel::ReceiveBufferSize() const {
    int size = 0;
    int length = sizeof size;
    if (getsockopt(handles.socket.Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&size),
                   &length) != 0 ||
        size < 0) {
        return 0;
    }
    return static_cast<uint32_t>(size);
}

uint32_t UdpChannel::RequestReceiveBuffer(uint32_t bytes) {
    const int wanted = bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
    const uint32_t before = ReceiveBufferSize();
    if (before >= static_cast<uint32_t>(wanted)) {
        return before;
    }
    // A refusal leaves the buffer as it was, which is all a request may come to.
    setsockopt(handles.socket.Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&wanted),
               sizeof wanted);
    return ReceiveBufferSize();
}

bool UdpChannel::DropCount(uint32_t&) const {
    return false;
}

} // namespace orvdsc
