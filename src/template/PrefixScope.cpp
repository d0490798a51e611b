/*
 * Lets derived scopes recognise names of the form "<prefix>-<rest>" against a stored prefix whose
 * length is measured once.
 */
#include "template/PrefixScope.h"

#include "template/Tag.h"

#include <cstring>

namespace orvdsc {

PrefixScope::PrefixScope(const char* namePrefix)
    : prefix(namePrefix), prefixLength(static_cast<uint32_t>(std::strlen(namePrefix))) {}

const char* PrefixScope::MatchName(const Tag& tag) const {
    const char* name = tag.name();
    if (std::strncmp(name, prefix, prefixLength) != 0) {
        return nullptr;
    }
    const char* rest = name + prefixLength;
    // Reading rest[1] stays in range because rest[0] is '-', not the NUL.
    if (rest[0] != '-' || rest[1] == '\0') {
        return nullptr;
    }
    return rest + 1;
}

} // namespace orvdsc
