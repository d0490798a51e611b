#include "text/AttrList.h"

#include "text/Ascii.h"
#include "text/Memory.h"

#include <cstdlib>
#include <cstring>

namespace orvdsc {

namespace {

// The byte that the two characters behind a '%' stand for. Anything other than two hex digits
// is read as strtoul reads it (leading space, a sign, partial digits), which callers rely on:
// "%4G" is 0x04, "%zz" is 0.
char EscapedByte(char first, char second) {
    int high = ascii::HexValue(first);
    int low = ascii::HexValue(second);
    if (high >= 0 && low >= 0) {
        return static_cast<char>(high * 16 + low);
    }
    const char digits[3] = {first, second, '\0'};
    return static_cast<char>(std::strtoul(digits, nullptr, 16) & 0xFF);
}

// Results up to this size (with their NUL) are built on the stack and then copied into a block
// of their exact size; longer ones are measured first.
constexpr std::size_t LOCAL_RESULT = 512;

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

// Writes the encoding of `text` to `out` (room for three bytes per byte) and returns its end.
char* EncodeInto(const char* text, char* out) {
    for (const char* in = text; *in != '\0'; ++in) {
        auto byte = static_cast<unsigned char>(*in);
        if (ascii::IsAlnum(*in)) {
            *out++ = *in;
        } else {
            *out++ = '%';
            *out++ = ascii::UpperHexDigit(byte >> 4);
            *out++ = ascii::UpperHexDigit(byte & 0x0F);
        }
    }
    return out;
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

// The codecs allocate their result once, at its exact size: names and values are decoded for
// every answer and every tag argument, and a resize per string would cost as much as the
// decoding itself.
char* UrlEncode(const char* text) {
    const std::size_t inputLength = std::strlen(text);
    if (3 * inputLength < LOCAL_RESULT) {
        char local[LOCAL_RESULT];
        return CopyOf(local, static_cast<std::size_t>(EncodeInto(text, local) - local));
    }
    std::size_t length = 0;
    for (const char* in = text; *in != '\0'; ++in) {
        length += ascii::IsAlnum(*in) ? 1 : 3;
    }
    auto* encoded = static_cast<char*>(MemAlloc(length + 1));
    if (encoded == nullptr) {
        return nullptr;
    }
    *EncodeInto(text, encoded) = '\0';
    return encoded;
}

char* UrlDecode(const char* text, bool plusAsSpace) {
    // Most names and values hold nothing to decode: a plain copy.
    const std::size_t plain = std::strcspn(text, plusAsSpace ? "%+" : "%");
    if (text[plain] == '\0') {
        return CopyOf(text, plain);
    }
    // A decoded NUL ends the result (the copy stops there).
    if (plain + std::strlen(text + plain) < LOCAL_RESULT) {
        char local[LOCAL_RESULT];
        char* out = local;
        for (const char* in = text; *in != '\0'; ++in) {
            if (*in == '+' && plusAsSpace) {
                *out++ = ' ';
            } else if (*in != '%') {
                *out++ = *in;
            } else if (in[1] == '\0' || in[2] == '\0') {
                break;
            } else {
                const char byte = EscapedByte(in[1], in[2]);
                if (byte == '\0') {
                    break;
                }
                *out++ = byte;
                in += 2;
            }
        }
        return CopyOf(local, static_cast<std::size_t>(out - local));
    }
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
