// The POSIX side of receiving with the arrival interface: IP_PKTINFO on the channel's socket,
// read with recvmsg, and the same poll on the socket and the stop signal as Receive.
#include "discovery/engine/UdpChannel.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "text/Status.h"

namespace orvdsc {

int UdpChannel::ReportReceivingInterface() {
    int one = 1;
    return setsockopt(handles.socket.Get(), IPPROTO_IP, IP_PKTINFO, &one, sizeof one) == 0
               ? ST_OK
               : ST_SYSTEM;
}

namespace {

uint32_t InterfaceOf(msghdr& message) {
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO &&
            header->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(header), sizeof info);
            return info.ipi_ifindex > 0 ? static_cast<uint32_t>(info.ipi_ifindex) : 0;
        }
    }
    return 0;
}

} // namespace

int UdpChannel::ReceiveWithInterface(void* buffer, uint32_t capacity, ReceivedDatagram& datagram,
                                     uint32_t timeoutSeconds) {
    uint32_t milliseconds = timeoutSeconds * 1000u;
    int pollTimeout = milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
    droppedDatagram = false;
    for (;;) {
        sockaddr_in sender{};
        iovec part{buffer, capacity};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo)) + 64];
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_TRUNC reports the datagram's real length, so a longer one is seen and dropped
        // instead of being handed on cut short.
        ssize_t received = recvmsg(handles.socket.Get(), &message, MSG_DONTWAIT | MSG_TRUNC);
        if (received > 0) {
            if (static_cast<uint64_t>(received) > capacity || sender.sin_family != AF_INET) {
                droppedDatagram = true;
                return ST_SYSTEM;
            }
            datagram.length = static_cast<uint32_t>(received);
            datagram.source = sender.sin_addr.s_addr;
            datagram.sourcePort = ntohs(sender.sin_port);
            datagram.interfaceIndex = InterfaceOf(message);
            return ST_OK;
        }
        if (received == 0) {
            droppedDatagram = true;
            return ST_SYSTEM;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return ST_SYSTEM;
        }
        pollfd waits[2] = {{handles.socket.Get(), POLLIN, 0}, {handles.stop.Get(), POLLIN, 0}};
        int ready = poll(waits, 2, pollTimeout);
        if (ready == 0) {
            return ST_NOT_WRITABLE;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // The socket is looked at first: a datagram that is ready wins over the stop signal.
        if (ready < 0 || waits[0].revents == 0) {
            return ST_STOPPED;
        }
    }
}

} // namespace orvdsc
