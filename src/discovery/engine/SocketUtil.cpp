/*
 * Maps errno values onto status codes and converts IPv4 addresses between four wire-order octets
 * and a network-order 32-bit value. Bytes are copied with memcpy, so the host's byte order never
 * enters.
 */
#include "discovery/engine/SocketUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/Status.h"

namespace orvdsc {

int StatusFromErrno(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return ST_NOT_FOUND;
    case EIO:
        return ST_SYSTEM;
    case EACCES:
        return ST_STOPPED;
    case EINVAL:
        return ST_BAD_ARG;
    case ENFILE:
    case EMFILE:
    case EFBIG:
    case ENOSPC:
        return ST_NO_ROOM;
    case EPIPE:
        return ST_NOT_WRITABLE;
    default:
        // Every error number not listed above, including 0, ends here.
        return ST_UNKNOWN_ERRNO;
    }
}

void FormatDottedQuad(uint32_t address, char* buffer) {
    unsigned char octets[4];
    std::memcpy(octets, &address, sizeof octets);
    std::snprintf(buffer, 16, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
}

uint32_t AddressFromOctets(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const unsigned char octets[4] = {a, b, c, d};
    uint32_t address;
    std::memcpy(&address, octets, sizeof address);
    return address;
}

} // namespace orvdsc
