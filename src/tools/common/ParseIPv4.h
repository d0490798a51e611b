#pragma once

#include <cstdint>

namespace orvdsc {

// The system's inet_pton for AF_INET: true with the address in network byte order when `text`
// is a dotted quad it accepts, else false. Kept apart so that no socket header reaches the
// portable option code.
[[nodiscard]] bool ParseIPv4(const char* text, uint32_t& address);

} // namespace orvdsc
