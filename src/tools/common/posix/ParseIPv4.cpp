/*
 * Wraps inet_pton for AF_INET and copies the in_addr bytes unchanged, so the address keeps network
 * byte order.
 */
#include "tools/common/ParseIPv4.h"

#include <cstring>

#include <arpa/inet.h>

namespace orvdsc {

bool ParseIPv4(const char* text, uint32_t& address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1) {
        return false;
    }
    std::memcpy(&address, &parsed, sizeof address);
    return true;
}

} // namespace orvdsc
