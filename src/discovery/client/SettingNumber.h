#pragma once

#include <cstdint>

namespace orvdsc {

// Reads a number of a setting as an unsigned 32-bit conversion with automatic base: leading
// white space is skipped, a sign is allowed ("-" negates in unsigned 32-bit arithmetic), "0x"
// or "0X" introduces hexadecimal, a leading "0" octal, anything else is decimal. Reading stops
// at the first character that is not a digit of the base; no digit at all gives 0 (and `end`
// is `text`); a value too large gives 4294967295. `end`, when given, receives the position
// where reading stopped.
uint32_t ReadSettingNumber(const char* text, const char** end = nullptr);

} // namespace orvdsc
