// The POSIX side of the channel's per-interface work: group membership and sends by interface
// index.
#include "discovery/engine/UdpChannel.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

#include "discovery/engine/SocketUtil.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

int Membership(int socketHandle, int operation, uint32_t group, uint32_t interfaceIndex,
               uint32_t interfaceAddress) {
    ip_mreqn request{};
    request.imr_multiaddr.s_addr = group;
    request.imr_address.s_addr = interfaceIndex == 0 ? interfaceAddress : 0;
    request.imr_ifindex = static_cast<int>(interfaceIndex);
    if (setsockopt(socketHandle, IPPROTO_IP, operation, &request, sizeof request) != 0) {
        return StatusFromErrno(errno);
    }
    return ST_OK;
}

} // namespace

int UdpChannel::JoinGroupOn(uint32_t group, uint32_t interfaceIndex, uint32_t interfaceAddress) {
    return Membership(handles.socket.Get(), IP_ADD_MEMBERSHIP, group, interfaceIndex,
                      interfaceAddress);
}

int UdpChannel::LeaveGroupOn(uint32_t group, uint32_t interfaceIndex, uint32_t interfaceAddress) {
    return Membership(handles.socket.Get(), IP_DROP_MEMBERSHIP, group, interfaceIndex,
                      interfaceAddress);
}

int UdpChannel::SendToVia(const void* bytes, uint32_t length, uint32_t address, uint16_t port,
                          uint32_t interfaceIndex, uint32_t interfaceAddress) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(port);
    iovec part{const_cast<void*>(bytes), length};
    // The interface rides along with this one datagram, so the socket's own multicast interface
    // (an "mcast:" option's, or the system's choice) stays as it is for everything else.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &target;
    message.msg_namelen = sizeof target;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* note = CMSG_FIRSTHDR(&message);
    note->cmsg_level = IPPROTO_IP;
    note->cmsg_type = IP_PKTINFO;
    note->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = static_cast<int>(interfaceIndex);
    // Without an index, the source address picks the interface (for multicast).
    info.ipi_spec_dst.s_addr = interfaceIndex == 0 ? interfaceAddress : 0;
    std::memcpy(CMSG_DATA(note), &info, sizeof info);
    ssize_t sent = sendmsg(handles.socket.Get(), &message, MSG_NOSIGNAL);
    return sent >= 0 && static_cast<uint64_t>(sent) == length ? ST_OK : ST_SYSTEM;
}

} // namespace orvdsc
