// The POSIX side of the channel's receive buffer: as large as the system allows, the notes that
// come with each datagram (arrival interface, drop count), and the drop count read directly.
#include "discovery/engine/UdpChannel.h"

#include <climits>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "text/Status.h"

namespace orvdsc {

int UdpChannel::ReportArrivalAndOverflow() {
    int one = 1;
    const int socketHandle = handles.socket.Get();
    const bool arrival = setsockopt(socketHandle, IPPROTO_IP, IP_PKTINFO, &one, sizeof one) == 0;
    const bool overflow = setsockopt(socketHandle, SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof one) == 0;
    return arrival && overflow ? ST_OK : ST_SYSTEM;
}

uint32_t UdpChannel::ReceiveBufferSize() const {
    int size = 0;
    socklen_t length = sizeof size;
    if (getsockopt(handles.socket.Get(), SOL_SOCKET, SO_RCVBUF, &size, &length) != 0 || size < 0) {
        return 0;
    }
    return static_cast<uint32_t>(size);
}

uint32_t UdpChannel::RequestReceiveBuffer(uint32_t bytes) {
    // Linux reports twice the size set (its bookkeeping counts in), and takes at most INT_MAX/2.
    const int wanted = bytes > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(bytes);
    const uint32_t before = ReceiveBufferSize();
    if (before / 2 >= static_cast<uint32_t>(wanted)) {
        return before;
    }
    // A privileged process may pass the system's maximum; any other gets at most that maximum,
    // which is never less than what it has (only a forced size can be larger).
    if (setsockopt(handles.socket.Get(), SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0) {
        setsockopt(handles.socket.Get(), SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    }
    return ReceiveBufferSize();
}

bool UdpChannel::DropCount(uint32_t& dropped) const {
    uint32_t figures[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof figures;
    if (getsockopt(handles.socket.Get(), SOL_SOCKET, SO_MEMINFO, figures, &length) != 0 ||
        length <= SK_MEMINFO_DROPS * sizeof(uint32_t)) {
        return false;
    }
    dropped = figures[SK_MEMINFO_DROPS];
    return true;
}

} // namespace orvdsc
