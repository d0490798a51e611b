#pragma once

// Holders for Windows Sockets handles, declared without windows.h so that portable headers
// can embed them. A SOCKET is an unsigned pointer-sized integer and a WSAEVENT a HANDLE
// (void*); WinsockHandles.cpp checks both against the system's definitions.
#include <cstdint>

#include "discovery/engine/UniqueHandle.h"

namespace orvdsc {

struct SocketTraits {
    using Native = std::uintptr_t;                           // SOCKET
    static constexpr Native Invalid() { return ~Native{0}; } // INVALID_SOCKET
    static void Close(Native socket);                        // closesocket
};

struct WsaEventTraits {
    using Native = void*;                                 // WSAEVENT
    static constexpr Native Invalid() { return nullptr; } // WSA_INVALID_EVENT
    static void Close(Native event);                      // WSACloseEvent
};

using UniqueSocket = UniqueHandle<SocketTraits>;
using UniqueWsaEvent = UniqueHandle<WsaEventTraits>;

// A function of the socket's provider, kept in a neutral pointer type until it is called.
using ProviderFunction = void (*)();

// The channel's handles on Windows: the UDP socket, the event that the socket signals while a
// receive waits, the stop event that Wake sets, and the provider's WSARecvMsg, which
// ReportReceivingInterface looks up for the socket (none until then).
struct ChannelHandles {
    UniqueSocket socket;
    UniqueWsaEvent readEvent;
    UniqueWsaEvent stopEvent;
    ProviderFunction receiveMessage = nullptr;
};

} // namespace orvdsc
