#pragma once

#include <cstdint>

namespace orvdsc {

// One entry of a socket option list, decoded. Kept apart from the socket so that the option
// grammar is the same on every platform and can be checked without a socket.
struct SocketOption {
    enum Kind { BIND, MCAST, MC_TTL, SNDBUF, RCVBUF, IGNORED };
    Kind kind = IGNORED;
    uint32_t address = 0;          // BIND: local address; MCAST: group (network byte order)
    uint32_t interfaceAddress = 0; // MCAST: interface address, 0 (any) without ","
    uint32_t number = 0;           // MC_TTL, SNDBUF, RCVBUF
};

// Decodes one option string. Keywords are prefixes ("bind:", "mcast:", "mc-ttl:", "sndbuf:",
// "rcvbuf:", "bind6:") except "ipv6", which must be the whole string. Returns 0, 7 when memory
// runs out, or 8 for an unknown option.
[[nodiscard]] int DecodeSocketOption(const char* text, SocketOption& option);

} // namespace orvdsc
