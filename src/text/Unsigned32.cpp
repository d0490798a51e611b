#include "text/Unsigned32.h"

#include "text/Ascii.h"

namespace orvdsc {
namespace {

// The value of `c` as a digit of a base up to 36 (letters in either case from 10 on), or 99 for
// a character that is a digit of no base.
int DigitValue(char c) {
    if (ascii::IsDigit(c)) {
        return c - '0';
    }
    if (ascii::IsAlpha(c)) {
        return ascii::ToLower(c) - 'a' + 10;
    }
    return 99;
}

bool HasHexPrefix(const char* p) {
    return p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && ascii::IsHexDigit(p[2]);
}

} // namespace

uint32_t ReadUnsigned32(const char* text, int base, const char** end) {
    const char* p = text;
    while (ascii::IsSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (base == 0) {
        base = HasHexPrefix(p) ? 16 : p[0] == '0' ? 8 : 10;
    }
    if (base == 16 && HasHexPrefix(p)) {
        p += 2;
    }
    const char* digits = p;
    uint64_t value = 0;
    bool overflow = false;
    if (base >= 2 && base <= 36) {
        while (DigitValue(*p) < base) {
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(*p));
            if (value > 0xFFFFFFFFu) {
                overflow = true;
                value = 0xFFFFFFFFu;
            }
            ++p;
        }
    }
    if (end != nullptr) {
        *end = p == digits ? text : p;
    }
    if (p == digits) {
        return 0;
    }
    if (overflow) {
        return 0xFFFFFFFFu;
    }
    auto result = static_cast<uint32_t>(value);
    return negative ? 0u - result : result;
}

} // namespace orvdsc
