// The Windows side of the channel's per-interface work: group membership and sends by the
// interface's address (or its index in the 0.0.0.0/8 form that Windows Sockets takes).
#include "discovery/engine/UdpChannel.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "discovery/engine/win32/WinsockStatus.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

// The interface as Windows Sockets takes it: its address, or else its index in network order.
DWORD InterfaceWord(uint32_t interfaceIndex, uint32_t interfaceAddress) {
    return interfaceAddress != 0 ? interfaceAddress : htonl(interfaceIndex);
}

int Membership(SOCKET socketHandle, int operation, uint32_t group, uint32_t interfaceIndex,
               uint32_t interfaceAddress) {
    ip_mreq request{};
    request.imr_multiaddr.s_addr = group;
    request.imr_interface.s_addr = InterfaceWord(interfaceIndex, interfaceAddress);
    if (setsockopt(socketHandle, IPPROTO_IP, operation, reinterpret_cast<const char*>(&request),
                   sizeof request) != 0) {
        return StatusFromWsaError(WSAGetLastError());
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
    const SOCKET socketHandle = handles.socket.Get();
    const DWORD outgoing = InterfaceWord(interfaceIndex, interfaceAddress);
    if (setsockopt(socketHandle, IPPROTO_IP, IP_MULTICAST_IF,
                   reinterpret_cast<const char*>(&outgoing), sizeof outgoing) != 0) {
        return ST_SYSTEM;
    }
    const int status = SendTo(bytes, length, address, port);
    // Back to the system's choice, so that other sends do not follow this one's interface.
    const DWORD systemChoice = INADDR_ANY;
    setsockopt(socketHandle, IPPROTO_IP, IP_MULTICAST_IF,
               reinterpret_cast<const char*>(&systemChoice), sizeof systemChoice);
    return status;
}

} // namespace orvdsc
