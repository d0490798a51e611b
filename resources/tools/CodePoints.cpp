/*
 * Decodes UTF-8 into code points, turning each byte that cannot start a complete sequence into
 * U+FFFD, and splits code points into UTF-16 code units.
 */
#include "CodePoints.h"

namespace orvdsc {

std::vector<uint32_t> CodePoints(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t extra = 0;
        uint32_t value = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            extra = 3;
            value = lead & 0x07u;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            value = lead & 0x0Fu;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            extra = 1;
            value = lead & 0x1Fu;
        }
        // Continuation bytes must lie inside the string; on failure only the lead byte is
        // consumed, so decoding resumes at the next byte. Example: C3 A9 gives 0x03 << 6 | 0x29 =
        // U+00E9.
        bool good = lead < 0x80 || (extra > 0 && i + extra < utf8.size());
        for (std::size_t k = 1; good && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            good = (next & 0xC0) == 0x80;
            value = value << 6 | (next & 0x3Fu);
        }
        if (!good) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(value);
        i += extra + 1;
    }
    return out;
}

std::vector<uint16_t> Utf16Units(const std::vector<uint32_t>& codePoints) {
    std::vector<uint16_t> units;
    for (uint32_t c : codePoints) {
        if (c > 0xFFFF) {
            // Example: U+1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 +
            // 0x200 = 0xDE00.
            units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(c));
        }
    }
    return units;
}

} // namespace orvdsc
