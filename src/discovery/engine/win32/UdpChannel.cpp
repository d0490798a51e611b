// The Windows side of the engine's channel: a Windows Sockets UDP socket whose read events are
// tied to one event object while a receive waits, and a second event as the stop signal; the
// wait is one WSAWaitForMultipleEvents on both.
#include "discovery/engine/UdpChannel.h"

#include <climits>
#include <utility>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "discovery/engine/SocketOption.h"
#include "discovery/engine/win32/WinsockStatus.h"
#include "text/Status.h"

// Not every SDK names it; the value is fixed by the Windows Sockets interface.
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace orvdsc {

namespace {

int SetIntOption(SOCKET socketHandle, int level, int name, uint32_t value) {
    int number = static_cast<int>(value);
    return setsockopt(socketHandle, level, name, reinterpret_cast<const char*>(&number),
                      sizeof number);
}

int ApplyOption(SOCKET socketHandle, const SocketOption& option) {
    switch (option.kind) {
    case SocketOption::BIND:
    case SocketOption::IGNORED:
        return ST_OK;
    case SocketOption::MCAST: {
        ip_mreq request{};
        request.imr_multiaddr.s_addr = option.address;
        request.imr_interface.s_addr = option.interfaceAddress;
        if (setsockopt(socketHandle, IPPROTO_IP, IP_ADD_MEMBERSHIP,
                       reinterpret_cast<const char*>(&request), sizeof request) != 0) {
            return StatusFromWsaError(WSAGetLastError());
        }
        return ST_OK;
    }
    case SocketOption::MC_TTL:
        if (SetIntOption(socketHandle, IPPROTO_IP, IP_MULTICAST_TTL, option.number) != 0) {
            return StatusFromWsaError(WSAGetLastError());
        }
        return ST_OK;
    case SocketOption::SNDBUF:
        return SetIntOption(socketHandle, SOL_SOCKET, SO_SNDBUF, option.number) == 0 ? ST_OK
                                                                                     : ST_SYSTEM;
    case SocketOption::RCVBUF:
        return SetIntOption(socketHandle, SOL_SOCKET, SO_RCVBUF, option.number) == 0 ? ST_OK
                                                                                     : ST_SYSTEM;
    }
    return ST_BAD_ARG;
}

// An ICMP "port unreachable" for an earlier send would otherwise make the next recvfrom fail
// with WSAECONNRESET: one device that went away could then stall every receive.
void IgnorePortUnreachable(SOCKET socketHandle) {
    BOOL report = FALSE;
    DWORD returned = 0;
    WSAIoctl(socketHandle, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned,
             nullptr, nullptr);
}

// The bound socket with its options applied, or a status. Closes nothing: the caller does.
int BindAndConfigure(SOCKET socketHandle, uint16_t& port, const char* const* options) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    for (const char* const* option = options; *option != nullptr; ++option) {
        SocketOption decoded;
        if (DecodeSocketOption(*option, decoded) == ST_OK && decoded.kind == SocketOption::BIND) {
            local.sin_addr.s_addr = decoded.address;
        }
    }
    BOOL one = TRUE;
    setsockopt(socketHandle, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&one),
               sizeof one);
    setsockopt(socketHandle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one),
               sizeof one);
    if (bind(socketHandle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return ST_SYSTEM;
    }
    if (port == 0) {
        sockaddr_in bound{};
        int size = sizeof bound;
        if (getsockname(socketHandle, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
            return ST_SYSTEM;
        }
        port = ntohs(bound.sin_port);
    }
    IgnorePortUnreachable(socketHandle);
    for (const char* const* option = options; *option != nullptr; ++option) {
        SocketOption decoded;
        int status = DecodeSocketOption(*option, decoded);
        if (status == ST_OK) {
            status = ApplyOption(socketHandle, decoded);
        }
        if (status != ST_OK) {
            return status;
        }
    }
    return ST_OK;
}

} // namespace

UdpChannel::~UdpChannel() {
    if (IsOpen()) {
        Close();
    }
}

int UdpChannel::Open(uint16_t& port, const char* const* options) {
    UniqueWsaEvent stop(WSACreateEvent());
    if (!stop.IsValid()) {
        return ST_NO_MEMORY;
    }
    UniqueWsaEvent read(WSACreateEvent());
    if (!read.IsValid()) {
        return ST_NO_MEMORY;
    }
    UniqueSocket socketHandle(socket(AF_INET, SOCK_DGRAM, 0));
    // An invalid socket makes the bind fail (5), as a failed socket call is not reported itself.
    int status = BindAndConfigure(socketHandle.Get(), port, options);
    if (status != ST_OK) {
        // The holders close the socket and both events.
        return status;
    }
    handles.socket = std::move(socketHandle);
    handles.readEvent = std::move(read);
    handles.stopEvent = std::move(stop);
    return ST_OK;
}

int UdpChannel::Receive(void* buffer, uint32_t& length, uint32_t& address, uint16_t& port,
                        uint32_t timeoutSeconds) {
    // One receive serves both forms; before ReportReceivingInterface the socket tells no
    // interface, which this form does not ask for anyway.
    ReceivedDatagram datagram;
    const int status = ReceiveWithInterface(buffer, length, datagram, timeoutSeconds);
    if (status == ST_OK) {
        length = datagram.length;
        address = datagram.source;
        port = datagram.sourcePort;
    }
    return status;
}

int UdpChannel::SendTo(const void* bytes, uint32_t length, uint32_t address, uint16_t port) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(port);
    const int count = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    int sent = sendto(handles.socket.Get(), static_cast<const char*>(bytes), count, 0,
                      reinterpret_cast<const sockaddr*>(&target), sizeof target);
    return sent >= 0 && static_cast<uint32_t>(sent) == length ? ST_OK : ST_SYSTEM;
}

void UdpChannel::Wake() {
    // A manual-reset event that nothing resets: once set, it stays set until Close.
    WSASetEvent(handles.stopEvent.Get());
}

void UdpChannel::Close() {
    handles.socket.Reset();
    handles.stopEvent.Reset();
    handles.readEvent.Reset();
    handles.receiveMessage = nullptr;
}

} // namespace orvdsc
