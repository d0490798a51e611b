#pragma once

#include <string_view>

// Character classes and case mapping of ASCII, as the "C" locale defines them, whatever locale
// the process runs in: protocol fields, template syntax, URLs and resource names are ASCII, and
// a byte from 0x80 up is in no class and has no case. The <cctype> functions would follow the
// process locale (and take no plain char); these never do.
namespace orvdsc::ascii {

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

constexpr bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

constexpr bool IsAlpha(char c) {
    return IsUpper(c) || IsLower(c);
}

constexpr bool IsAlnum(char c) {
    return IsAlpha(c) || IsDigit(c);
}

// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value of a hexadecimal digit in either case (0 to 15), or -1 for any other character.
constexpr int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

constexpr bool IsHexDigit(char c) {
    return HexValue(c) >= 0;
}

// The upper-case hexadecimal digit of the low four bits of `value`: '0' to '9', 'A' to 'F'.
constexpr char UpperHexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0x0F];
}

constexpr char ToLower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ToUpper(char c) {
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares as strcasecmp does in the "C" locale: byte by byte after ToLower, bytes as unsigned,
// a proper prefix first. Less than, equal to or greater than zero. Embedded NULs are ordinary
// bytes here.
int CompareNoCase(std::string_view a, std::string_view b);

// True when `a` and `b` have the same length and differ at most in the case of letters.
bool EqualNoCase(std::string_view a, std::string_view b);

// True when `text` begins with `prefix`, ignoring the case of letters.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

} // namespace orvdsc::ascii
