#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvdsc {

// `text` as valid UTF-8: every byte sequence that is not well-formed UTF-8 (stray continuation
// bytes, truncated or overlong sequences, surrogates, values beyond U+10FFFF) becomes U+FFFD.
// Device attributes are arbitrary bytes; the page and the toolkit accept only valid UTF-8, and
// a replacement character keeps the rest of the text readable.
std::string ValidUtf8(std::string_view text);

// True when the whole of `text` is well-formed UTF-8 (a NUL byte counts as a character).
bool IsValidUtf8(std::string_view text);

// The length of well-formed UTF-8 `text` in UTF-16 code units, as a script sees the string:
// one per character, two for a character beyond U+FFFF.
std::size_t Utf16Length(std::string_view text);

} // namespace orvdsc
