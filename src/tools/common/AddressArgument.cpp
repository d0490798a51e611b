#include "tools/common/AddressArgument.h"

#include <cstring>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace orvdsc {

bool ReadIPv4Address(const char* text, uint32_t& address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1) {
        return false;
    }
    std::memcpy(&address, &parsed, sizeof address);
    return true;
}

bool IsLoopbackAddress(const char* text) {
    uint32_t address = 0;
    if (!ReadIPv4Address(text, address)) {
        return false;
    }
    // The first octet is the first byte in network order.
    unsigned char first = 0;
    std::memcpy(&first, &address, 1);
    return first == 127;
}

} // namespace orvdsc
