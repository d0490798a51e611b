#include "discovery/engine/SocketUtil.h"

#include <winsock2.h>

#include "text/Status.h"

namespace orvdsc {

int ResolveAddress(const char* text, uint32_t& address) {
    // inet_addr gives INADDR_NONE (255.255.255.255) for a text that is no address, unreported.
    address = inet_addr(text);
    return ST_OK;
}

} // namespace orvdsc
