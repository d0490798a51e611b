#include "discovery/engine/win32/ReceiveOne.h"

#include <algorithm>
#include <winsock2.h>
// These build on winsock2.h.
#include <mswsock.h>
#include <ws2tcpip.h>

#include "discovery/engine/DatagramBatch.h"
#include "discovery/engine/win32/ArrivalInterface.h"
#include "discovery/engine/win32/ReceiveWait.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

// Describes a datagram of `received` bytes from `sender` (`senderSize` bytes of address, as the
// call reported them); `truncated` when the system said it was longer than the buffer.
void Describe(const sockaddr_in& sender, int senderSize, uint32_t received, bool truncated,
              uint32_t capacity, BatchEntry& entry) {
    entry = BatchEntry{};
    entry.length = received;
    const bool fromIpv4 =
        senderSize >= static_cast<int>(sizeof sender) && sender.sin_family == AF_INET;
    if (fromIpv4) {
        entry.source = sender.sin_addr.s_addr;
        entry.sourcePort = ntohs(sender.sin_port);
    }
    entry.unusable = truncated || received == 0 || received > capacity || !fromIpv4;
}

int ReceiveFrom(SOCKET socketHandle, char* buffer, uint32_t capacity, BatchEntry& entry) {
    sockaddr_in sender{};
    int senderSize = sizeof sender;
    const int received = recvfrom(socketHandle, buffer, ReceiveCapacity(capacity), 0,
                                  reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (received >= 0) {
        Describe(sender, senderSize, static_cast<uint32_t>(received), false, capacity, entry);
        return ST_OK;
    }
    const int error = WSAGetLastError();
    if (error == WSAEMSGSIZE) {
        // Longer than the buffer: the system has already discarded the rest of it.
        Describe(sender, senderSize, capacity, true, capacity, entry);
        return ST_OK;
    }
    return error == WSAEWOULDBLOCK ? RECEIVE_PENDING : ST_SYSTEM;
}

int ReceiveMessage(SOCKET socketHandle, LPFN_WSARECVMSG receiveMessage, char* buffer,
                   uint32_t capacity, BatchEntry& entry) {
    sockaddr_in sender{};
    WSABUF part{static_cast<ULONG>(ReceiveCapacity(capacity)), buffer};
    // Zeroed: where a failed call leaves the control block untouched, it reads as no message.
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO)) + 64] = {};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&sender);
    message.namelen = sizeof sender;
    message.lpBuffers = &part;
    message.dwBufferCount = 1;
    message.Control = WSABUF{sizeof control, control};
    DWORD received = 0;
    bool truncated = false;
    if (receiveMessage(socketHandle, &message, &received, nullptr, nullptr) != 0) {
        const int error = WSAGetLastError();
        if (error != WSAEMSGSIZE) {
            return error == WSAEWOULDBLOCK ? RECEIVE_PENDING : ST_SYSTEM;
        }
        // Longer than the buffer: the system has already discarded the rest of it.
        truncated = true;
    }
    truncated = truncated || (message.dwFlags & MSG_TRUNC) != 0;
    Describe(sender, message.namelen, static_cast<uint32_t>(received), truncated, capacity, entry);
    // The length the call reports is not trusted to stay within the block it was given.
    entry.interfaceIndex =
        ArrivalInterface(control, std::min<std::size_t>(message.Control.len, sizeof control));
    return ST_OK;
}

} // namespace

int ReceiveOne(const ChannelHandles& handles, char* buffer, uint32_t capacity, BatchEntry& entry) {
    const SOCKET socketHandle = handles.socket.Get();
    if (handles.receiveMessage == nullptr) {
        return ReceiveFrom(socketHandle, buffer, capacity, entry);
    }
    return ReceiveMessage(socketHandle, reinterpret_cast<LPFN_WSARECVMSG>(handles.receiveMessage),
                          buffer, capacity, entry);
}

} // namespace orvdsc
