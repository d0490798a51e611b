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

// Calls `emit` with each byte of the decoding of `text` until the text ends or `emit` returns
// false. An escape cut off by the end of the text ends the decoding there.
template <class Emit> void DecodeEach(const char* text, bool plusAsSpace, Emit emit) {
    for (const char* in = text; *in != '\0'; ++in) {
        char byte = *in;
        if (byte == '+' && plusAsSpace) {
            byte = ' ';
        } else if (byte == '%') {
            if (in[1] == '\0' || in[2] == '\0') {
                return;
            }
            byte = EscapedByte(in[1], in[2]);
            in += 2;
        }
        if (!emit(byte)) {
            return;
        }
    }
}

// A new block with a copy of the first `length` bytes of `text` and a NUL; NULL when memory ran
// out.
char* CopyOf(const char* text, std::size_t length) {
    auto* copy = static_cast<char*>(MemAlloc(length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

} // namespace

// The codecs measure their result first and allocate it once at its exact size: names and
// values are decoded for every answer and tag argument, and a resize per string would cost as
// much as the decoding itself.
char* UrlEncode(const char* text) {
    std::size_t length = 0;
    for (const char* in = text; *in != '\0'; ++in) {
        length += IsAsciiAlnum(static_cast<unsigned char>(*in)) ? 1 : 3;
    }
    auto* encoded = static_cast<char*>(MemAlloc(length + 1));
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
    return encoded;
}

char* UrlDecode(const char* text, bool plusAsSpace) {
    // Most names and values hold nothing to decode: a plain copy.
    const std::size_t plain = std::strcspn(text, plusAsSpace ? "%+" : "%");
    if (text[plain] == '\0') {
        return CopyOf(text, plain);
    }
    // A decoded NUL ends the result, so the length counts up to the first one.
    std::size_t length = 0;
    DecodeEach(text, plusAsSpace, [&length](char byte) {
        if (byte == '\0') {
            return false;
        }
        ++length;
        return true;
    });
    auto* decoded = static_cast<char*>(MemAlloc(length + 1));
    if (decoded == nullptr) {
        return nullptr;
    }
    char* out = decoded;
    DecodeEach(text, plusAsSpace, [&out, end = decoded + length](char byte) {
        if (out == end) {
            return false;
        }
        *out++ = byte;
        return true;
    });
    *out = '\0';
    return decoded;
}

} // namespace orvdsc
