#pragma once

#include <cstdint>

namespace orvdsc {

// Reads a number as the standard strtoul reads it on a platform whose unsigned long has 32 bits.
// Settings, socket options and the "port" of answers are all read with it, so they accept the
// same spellings on every platform: leading white space is skipped, a sign is allowed ("-" negates
// in unsigned 32-bit arithmetic); with base 0, "0x" or "0X" introduces hexadecimal, a leading "0"
// octal, anything else is decimal (base 16 also takes an optional "0x"). Reading stops at the first
// character that is not a digit of the base; no digit at all gives 0 (and `end` is `text`); a value
// too large gives 4294967295. `end`, when given, receives the position where reading stopped.
// Written out rather than taken from strtoul because unsigned long is 64 bits wide here.
uint32_t ReadUnsigned32(const char* text, int base = 0, const char** end = nullptr);

} // namespace orvdsc
