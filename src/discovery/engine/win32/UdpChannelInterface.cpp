// The Windows side of receiving with the arrival interface: IP_PKTINFO on the channel's socket,
// read with the provider's WSARecvMsg, and the same wait on the socket and the stop event as
// Receive.
#include "discovery/engine/UdpChannel.h"

#include <cstring>
#include <winsock2.h>
// These build on winsock2.h.
#include <mswsock.h>
#include <ws2tcpip.h>

#include "discovery/engine/win32/ReceiveWait.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

LPFN_WSARECVMSG LookUpReceiveMessage(SOCKET socketHandle) {
    GUID id = WSAID_WSARECVMSG;
    LPFN_WSARECVMSG function = nullptr;
    DWORD returned = 0;
    if (WSAIoctl(socketHandle, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &function,
                 sizeof function, &returned, nullptr, nullptr) != 0) {
        return nullptr;
    }
    return function;
}

uint32_t InterfaceOf(WSAMSG& message) {
    for (WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message); header != nullptr;
         header = WSA_CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO &&
            header->cmsg_len >= WSA_CMSG_LEN(sizeof(IN_PKTINFO))) {
            IN_PKTINFO info;
            std::memcpy(&info, WSA_CMSG_DATA(header), sizeof info);
            return static_cast<uint32_t>(info.ipi_ifindex);
        }
    }
    return 0;
}

// One non-blocking WSARecvMsg: a status, or RECEIVE_PENDING when nothing is queued.
int TryReceiveMessage(SOCKET socketHandle, LPFN_WSARECVMSG receiveMessage, void* buffer,
                      uint32_t capacity, ReceivedDatagram& datagram, bool& dropped) {
    sockaddr_in sender{};
    WSABUF part{static_cast<ULONG>(ReceiveCapacity(capacity)), static_cast<char*>(buffer)};
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO)) + 64];
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&sender);
    message.namelen = sizeof sender;
    message.lpBuffers = &part;
    message.dwBufferCount = 1;
    message.Control = WSABUF{sizeof control, control};
    DWORD received = 0;
    if (receiveMessage(socketHandle, &message, &received, nullptr, nullptr) != 0) {
        int error = WSAGetLastError();
        if (error == WSAEMSGSIZE) {
            // Longer than the buffer: the system has already discarded the rest of it.
            dropped = true;
            return ST_SYSTEM;
        }
        return error == WSAEWOULDBLOCK ? RECEIVE_PENDING : ST_SYSTEM;
    }
    if (received == 0 || (message.dwFlags & MSG_TRUNC) != 0 || sender.sin_family != AF_INET) {
        dropped = true;
        return ST_SYSTEM;
    }
    datagram.length = static_cast<uint32_t>(received);
    datagram.source = sender.sin_addr.s_addr;
    datagram.sourcePort = ntohs(sender.sin_port);
    datagram.interfaceIndex = InterfaceOf(message);
    return ST_OK;
}

} // namespace

int UdpChannel::ReportReceivingInterface() {
    SOCKET socketHandle = handles.socket.Get();
    DWORD one = 1;
    if (setsockopt(socketHandle, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&one),
                   sizeof one) != 0) {
        return ST_SYSTEM;
    }
    LPFN_WSARECVMSG function = LookUpReceiveMessage(socketHandle);
    if (function == nullptr) {
        return ST_SYSTEM;
    }
    handles.receiveMessage = reinterpret_cast<ProviderFunction>(function);
    return ST_OK;
}

int UdpChannel::ReceiveWithInterface(void* buffer, uint32_t capacity, ReceivedDatagram& datagram,
                                     uint32_t timeoutSeconds) {
    if (handles.receiveMessage == nullptr) {
        // Without ReportReceivingInterface there is no index to read: a plain receive.
        uint32_t length = capacity;
        int status = Receive(buffer, length, datagram.source, datagram.sourcePort, timeoutSeconds);
        if (status == ST_OK) {
            datagram.length = length;
            datagram.interfaceIndex = 0;
        }
        return status;
    }
    droppedDatagram = false;
    SOCKET socketHandle = handles.socket.Get();
    auto receiveMessage = reinterpret_cast<LPFN_WSARECVMSG>(handles.receiveMessage);
    return ReceiveWhenReady(handles, timeoutSeconds, [&] {
        return TryReceiveMessage(socketHandle, receiveMessage, buffer, capacity, datagram,
                                 droppedDatagram);
    });
}

} // namespace orvdsc
