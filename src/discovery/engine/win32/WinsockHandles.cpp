/*
 * Checks the holder traits against the system's SOCKET, WSAEVENT and INVALID_SOCKET at compile
 * time, and closes each kind of handle with its own call.
 */
#include "discovery/engine/win32/WinsockHandles.h"

#include <type_traits>
#include <winsock2.h>

namespace orvdsc {

static_assert(std::is_same_v<SocketTraits::Native, SOCKET>);
static_assert(std::is_same_v<WsaEventTraits::Native, WSAEVENT>);
static_assert(SocketTraits::Invalid() == INVALID_SOCKET);

void SocketTraits::Close(Native socket) {
    closesocket(socket);
}

void WsaEventTraits::Close(Native event) {
    WSACloseEvent(event);
}

} // namespace orvdsc
