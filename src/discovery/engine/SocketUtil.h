#pragma once

#include <cstdint>

namespace orvdsc {

// Maps an error number of a failed system call to a status: ENOENT 1, EIO 5, EACCES 2,
// EINVAL 8, ENFILE/EMFILE/EFBIG/ENOSPC 4, EPIPE 3, anything else 99.
[[nodiscard]] int StatusFromErrno(int errorNumber);

// The IPv4 address of a dotted-quad text in network byte order; a text that is not one gives
// 255.255.255.255. Returns 0.
[[nodiscard]] int ResolveAddress(const char* text, uint32_t& address);

// Writes `address` (network byte order) as "a.b.c.d", first octet on the wire first, into a
// buffer of at least 16 bytes.
void FormatDottedQuad(uint32_t address, char* buffer);

// The 32-bit address of four octets in wire order, in network byte order.
uint32_t AddressFromOctets(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

} // namespace orvdsc
