/*
 * Decodes a double-quoted template literal byte by byte. Plain bytes are copied, and each
 * backslash goes to DecodeEscape, which appends the decoded byte and returns how many source bytes
 * it used, or zero with the error filled in. Decoding stops at the closing quote and fails at a
 * line feed, at the end of the source or at a NUL byte.
 */
#include "tools/tmplc/QuotedText.h"

#include "text/Ascii.h"
#include "tools/tmplc/ByteEscape.h"

namespace orvdsc::tmplc {

namespace {

// Decodes the escape whose backslash stands at i; appends its byte and returns its length.
size_t DecodeEscape(std::string_view source, size_t i, std::string& text, CompileError& error) {
    // A backslash at the very end of the source reads as NUL and falls to the unknown-escape
    // error.
    char e = i + 1 < source.size() ? source[i + 1] : '\0';
    switch (e) {
    case 'n':
        text += '\n';
        return 2;
    case 'r':
        text += '\r';
        return 2;
    case 't':
        text += '\t';
        return 2;
    case '\\':
    case '"':
        text += e;
        return 2;
    case 'x':
        break;
    default:
        error = {i, "unknown escape " + QuoteForMessage(source.substr(i, 2)) +
                        " in quoted text; use \\n, \\r, \\t, \\\\, \\\" or \\xHH"};
        return 0;
    }
    // A digit past the end of the source counts as -1, so a trailing \x4 fails here; \x41 gives
    // 4*16+1 = 65.
    int high = i + 2 < source.size() ? ascii::HexValue(source[i + 2]) : -1;
    int low = i + 3 < source.size() ? ascii::HexValue(source[i + 3]) : -1;
    if (high < 0 || low < 0) {
        error = {i, "'\\x' must be followed by two hex digits"};
        return 0;
    }
    if (high == 0 && low == 0) {
        error = {i, "a NUL byte cannot be part of the text"};
        return 0;
    }
    text += static_cast<char>(high * 16 + low);
    return 4;
}

} // namespace

bool DecodeQuotedText(std::string_view source, size_t tagStart, size_t quoteStart,
                      std::string& text, size_t& end, CompileError& error) {
    for (size_t i = quoteStart + 1;;) {
        // Reported at tagStart rather than at i, so the message points at the tag that opened the
        // text.
        if (i >= source.size() || source[i] == '\n') {
            error = {tagStart, "unterminated quoted text: no closing '\"' on the same line"};
            return false;
        }
        char c = source[i];
        if (c == '"') {
            end = i + 1;
            return true;
        }
        if (c == '\0') {
            error = {i, "a NUL byte cannot be part of the text"};
            return false;
        }
        if (c != '\\') {
            text += c;
            ++i;
            continue;
        }
        size_t used = DecodeEscape(source, i, text, error);
        if (used == 0) {
            return false;
        }
        i += used;
    }
}

} // namespace orvdsc::tmplc
