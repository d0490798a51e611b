/*
 * Turns arbitrary bytes into printable one-line escaped text, and wraps that in quotes for error
 * messages, cutting long input short.
 */
#include "tools/tmplc/ByteEscape.h"

#include "text/Ascii.h"

namespace orvdsc::tmplc {

namespace {

constexpr size_t MESSAGE_QUOTE_MAX = 40;

} // namespace

std::string EscapeBytes(std::string_view bytes) {
    std::string out;
    // One output byte per input byte is the least; escapes only grow the string beyond that.
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        default:
            if (byte < 0x20 || byte >= 0x7F) {
                out += "\\x";
                // High nibble first: the byte 0xC3 becomes \xC3.
                out += ascii::UpperHexDigit(byte >> 4);
                out += ascii::UpperHexDigit(byte & 0x0F);
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string QuoteForMessage(std::string_view bytes) {
    // The cut is made on the raw bytes before escaping, so a 100-byte input shows its first 40
    // bytes escaped, followed by '...'.
    if (bytes.size() > MESSAGE_QUOTE_MAX) {
        return "'" + EscapeBytes(bytes.substr(0, MESSAGE_QUOTE_MAX)) + "...'";
    }
    return "'" + EscapeBytes(bytes) + "'";
}

} // namespace orvdsc::tmplc
