/*
 * Maps Windows Sockets error codes onto engine statuses for the channel's option and membership
 * calls; any code not listed becomes the unknown status.
 */
#include "discovery/engine/win32/WinsockStatus.h"

#include <winsock2.h>

#include "text/Status.h"

namespace orvdsc {

int StatusFromWsaError(int wsaError) {
    switch (wsaError) {
    case WSAEACCES:
        return ST_STOPPED;
    case WSAEINVAL:
        return ST_BAD_ARG;
    case WSAEMFILE:
        return ST_NO_ROOM;
    default:
        return ST_UNKNOWN_ERRNO;
    }
}

} // namespace orvdsc
