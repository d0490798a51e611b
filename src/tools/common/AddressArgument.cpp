#include "tools/common/AddressArgument.h"

#include <cstring>

#include "tools/common/ParseIPv4.h"

namespace orvdsc {

bool ReadIPv4Address(const char* text, uint32_t& address) {
    return ParseIPv4(text, address);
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
