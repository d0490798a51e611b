#include "discovery/client/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace orvdsc {
namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";
constexpr uint64_t HIGH_BITS = 0x8080808080808080u;

// Length of the well-formed sequence at `at`, or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[at + i]); };
    uint8_t lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length;
    uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0; // no overlong forms
        }
        if (lead == 0xED) {
            high = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        }
        if (lead == 0xF4) {
            high = 0x8F; // nothing beyond U+10FFFF
        }
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Where the first byte of `text` from `at` on that is not ASCII lies (or the end). Rendered
// HTML is almost all ASCII, so it is skipped eight bytes at a time.
std::size_t SkipAscii(std::string_view text, std::size_t at) {
    while (at + sizeof(uint64_t) <= text.size()) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((word & HIGH_BITS) != 0) {
            break;
        }
        at += sizeof word;
    }
    while (at < text.size() && static_cast<uint8_t>(text[at]) < 0x80) {
        ++at;
    }
    return at;
}

// The length of the well-formed start of `text`.
std::size_t ValidPrefix(std::string_view text) {
    std::size_t at = 0;
    for (;;) {
        at = SkipAscii(text, at);
        if (at == text.size()) {
            return at;
        }
        std::size_t length = SequenceLength(text, at);
        if (length == 0) {
            return at;
        }
        at += length;
    }
}

} // namespace

std::string ValidUtf8(std::string_view text) {
    std::size_t at = ValidPrefix(text);
    // The common case: nothing to replace, one copy.
    if (at == text.size()) {
        return std::string(text);
    }
    std::string out(text.substr(0, at));
    while (at < text.size()) {
        std::size_t length = SequenceLength(text, at);
        if (length == 0) {
            out += REPLACEMENT;
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    return ValidPrefix(text) == text.size();
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        // Every byte but a continuation byte starts a character; a four-byte one needs a
        // surrogate pair.
        units += static_cast<std::size_t>((byte & 0xC0) != 0x80) +
                 static_cast<std::size_t>(byte >= 0xF0);
    }
    return units;
}

} // namespace orvdsc
