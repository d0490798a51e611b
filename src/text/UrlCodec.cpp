#include "text/AttrList.h"

#include "text/Memory.h"
#include "text/StringUtil.h"

#include <cstdlib>
#include <cstring>

namespace orvdsc {

namespace {

const char HEX_DIGITS[] = "0123456789ABCDEF";

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The byte that the two characters behind a '%' stand for. Anything other than two hex digits
// is read as strtoul reads it (leading space, a sign, partial digits), which callers rely on:
// "%4G" is 0x04, "%zz" is 0.
char EscapedByte(char first, char second) {
    int high = HexDigitValue(first);
    int low = HexDigitValue(second);
    if (high >= 0 && low >= 0) {
        return static_cast<char>(high * 16 + low);
    }
    const char digits[3] = {first, second, '\0'};
    return static_cast<char>(std::strtoul(digits, nullptr, 16) & 0xFF);
}

// Shrinks a finished string to its exact size; NULL (block released) when that fails.
char* ShrinkToFit(char* text) {
    return static_cast<char*>(ReallocOrFree(text, std::strlen(text) + 1));
}

} // namespace

char* UrlEncode(const char* text) {
    auto* encoded = static_cast<char*>(MemAlloc(3 * std::strlen(text) + 1));
    if (encoded == nullptr) {
        return nullptr;
    }
    char* out = encoded;
    for (const char* in = text; *in != '\0'; ++in) {
        auto byte = static_cast<unsigned char>(*in);
        if (IsAsciiAlnum(byte)) {
            *out++ = *in;
        } else {
            *out++ = '%';
            *out++ = HEX_DIGITS[byte >> 4];
            *out++ = HEX_DIGITS[byte & 0x0F];
        }
    }
    *out = '\0';
    return ShrinkToFit(encoded);
}

char* UrlDecode(const char* text, bool plusAsSpace) {
    auto* decoded = static_cast<char*>(MemAlloc(std::strlen(text) + 1));
    if (decoded == nullptr) {
        return nullptr;
    }
    char* out = decoded;
    for (const char* in = text; *in != '\0'; ++in) {
        if (*in == '+' && plusAsSpace) {
            *out++ = ' ';
        } else if (*in == '%') {
            // An escape cut off by the end of the text ends the decoding there.
            if (in[1] == '\0' || in[2] == '\0') {
                break;
            }
            *out++ = EscapedByte(in[1], in[2]);
            in += 2;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return ShrinkToFit(decoded);
}

} // namespace orvdsc
