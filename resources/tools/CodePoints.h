#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvdsc {

// The code points of a UTF-8 text; a byte that does not start a complete sequence stands for
// U+FFFD. The build tools write texts for Windows (UTF-16, code page 1252) from it.
std::vector<uint32_t> CodePoints(const std::string& utf8);

// The UTF-16 code units of `codePoints`, with surrogate pairs beyond the first plane.
std::vector<uint16_t> Utf16Units(const std::vector<uint32_t>& codePoints);

} // namespace orvdsc
