// The Windows side of receiving with the arrival interface: IP_PKTINFO on the channel's socket,
// read with the provider's WSARecvMsg (ReceiveOne.cpp), and the same wait on the socket and the
// stop event as every receive of the channel.
#include "discovery/engine/UdpChannel.h"

#include <winsock2.h>
// These build on winsock2.h.
#include <mswsock.h>
#include <ws2tcpip.h>

#include "discovery/engine/DatagramBatch.h"
#include "discovery/engine/win32/ReceiveOne.h"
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
    droppedDatagram = false;
    BatchEntry entry;
    const int status = ReceiveWhenReady(handles, timeoutSeconds, [&] {
        return ReceiveOne(handles, static_cast<char*>(buffer), capacity, entry);
    });
    if (status != ST_OK) {
        return status;
    }
    if (entry.unusable) {
        droppedDatagram = true;
        return ST_SYSTEM;
    }
    datagram.length = entry.length;
    datagram.source = entry.source;
    datagram.sourcePort = entry.sourcePort;
    datagram.interfaceIndex = entry.interfaceIndex;
    return ST_OK;
}

} // namespace orvdsc
