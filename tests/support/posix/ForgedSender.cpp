/*
 * Sends UDP datagrams through one socket to a loopback port, choosing each datagram's source
 * address with an IP_PKTINFO control message on sendmsg. The constructor opens the socket and the
 * destructor closes it. Each Send builds its own destination, data part and control block, so
 * calls share only the socket.
 */
#include "support/posix/ForgedSender.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvdsc::test {

// If socket() fails, handle stays negative, sendmsg then fails, and every Send returns false.
ForgedSender::ForgedSender() : handle(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

ForgedSender::~ForgedSender() {
    if (handle >= 0) {
        close(handle);
    }
}

bool ForgedSender::Send(uint32_t source, std::string_view text, uint16_t port) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(port);
    iovec part{const_cast<char*>(text.data()), text.size()};
    // Aligned for cmsghdr so that CMSG_FIRSTHDR and CMSG_DATA can point into it. It is sized by
    // CMSG_SPACE for exactly one in_pktinfo.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &target;
    message.msg_namelen = sizeof target;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = source; // the source address of this datagram
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    // A partial send counts as a failure: the result is true only when sendmsg reports every byte
    // of text.
    return sendmsg(handle, &message, 0) == static_cast<ssize_t>(text.size());
}

} // namespace orvdsc::test
