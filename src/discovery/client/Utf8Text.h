#pragma once

#include <string>
#include <string_view>

namespace orvdsc {

// `text` as valid UTF-8: every byte sequence that is not well-formed UTF-8 (stray continuation
// bytes, truncated or overlong sequences, surrogates, values beyond U+10FFFF) becomes U+FFFD.
// Device attributes are arbitrary bytes; the page and the toolkit accept only valid UTF-8, and
// a replacement character keeps the rest of the text readable.
std::string ValidUtf8(std::string_view text);

} // namespace orvdsc
