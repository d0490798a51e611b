/*
 * Turns one option string into a SocketOption by testing its keyword in a fixed order: bind first,
 * then the ipv6 forms, mcast, and the three numbered kinds. The text after the keyword goes to
 * ResolveAddress or ReadUnsigned32.
 */
#include "discovery/engine/SocketOption.h"

#include <cstdlib>
#include <cstring>

#include "discovery/engine/SocketUtil.h"
#include "text/Memory.h"
#include "text/Status.h"
#include "text/StringUtil.h"
#include "text/Unsigned32.h"

namespace orvdsc {

namespace {

// Compares only strlen(prefix) bytes, so a bare "bind:" also matches and leaves an empty
// remainder.
bool HasPrefix(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

int DecodeSocketOption(const char* text, SocketOption& option) {
    option = SocketOption{};
    if (HasPrefix(text, "bind:")) {
        option.kind = SocketOption::BIND;
        return ResolveAddress(text + 5, option.address);
    }
    if (std::strcmp(text, "ipv6") == 0 || HasPrefix(text, "bind6:")) {
        option.kind = SocketOption::IGNORED;
        return ST_OK;
    }
    if (HasPrefix(text, "mcast:")) {
        option.kind = SocketOption::MCAST;
        // The group text is cut at its first ","; what follows names the interface.
        CString group(DupString(text + 6));
        if (!group) {
            return ST_NO_MEMORY;
        }
        char* comma = std::strchr(group.get(), ',');
        if (comma != nullptr) {
            *comma = '\0';
            // The interface's status is dropped and only the group's is returned; without a comma
            // interfaceAddress stays 0.
            static_cast<void>(ResolveAddress(comma + 1, option.interfaceAddress));
        }
        return ResolveAddress(group.get(), option.address);
    }
    static const struct {
        const char* prefix;
        SocketOption::Kind kind;
    } numbered[] = {{"mc-ttl:", SocketOption::MC_TTL},
                    {"sndbuf:", SocketOption::SNDBUF},
                    {"rcvbuf:", SocketOption::RCVBUF}};
    for (const auto& entry : numbered) {
        if (HasPrefix(text, entry.prefix)) {
            option.kind = entry.kind;
            option.number = ReadUnsigned32(text + std::strlen(entry.prefix));
            return ST_OK;
        }
    }
    return ST_BAD_ARG;
}

} // namespace orvdsc
