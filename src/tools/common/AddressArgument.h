#pragma once

#include <cstdint>

namespace orvdsc {

// Reads an option value as an IPv4 address in dotted-quad form, as inet_pton reads it: four
// decimal octets, no leading zeros, nothing before or after. Returns true with the address in
// network byte order, or false.
[[nodiscard]] bool ReadIPv4Address(const char* text, uint32_t& address);

// Why ReadIPv4Address refused a text, for messages.
inline constexpr const char* NOT_AN_ADDRESS = "not an IPv4 address (a.b.c.d)";

// True when `text` is an IPv4 address in 127.0.0.0/8.
bool IsLoopbackAddress(const char* text);

} // namespace orvdsc
