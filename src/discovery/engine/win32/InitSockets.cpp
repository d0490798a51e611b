// Windows Sockets must be started before a socket is made; the start made here, on the main
// thread, lasts until the process ends.
#include "discovery/engine/DiscoveryLifecycle.h"

#include <winsock2.h>

namespace orvdsc {

namespace {

// The thread that started the socket library, 0 until then. Main thread only.
DWORD socketsStartedBy = 0;

} // namespace

bool InitSockets() {
    if (socketsStartedBy != 0) {
        return true;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0) {
        return false;
    }
    socketsStartedBy = GetCurrentThreadId();
    return true;
}

} // namespace orvdsc
