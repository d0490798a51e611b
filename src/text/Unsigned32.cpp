#include "text/Unsigned32.h"

namespace orvdsc {
namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return 99;
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool HasHexPrefix(const char* p) {
    return p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16;
}

} // namespace

uint32_t ReadUnsigned32(const char* text, int base, const char** end) {
    const char* p = text;
    while (IsSpace(*p)) {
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
