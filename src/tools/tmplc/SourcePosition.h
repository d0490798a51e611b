#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvdsc::tmplc {

// A place in a source text as people count it: lines and columns start at 1, a line ends with a
// line feed, and columns count bytes (a tab or a UTF-8 sequence is as wide as its bytes).
struct SourcePosition {
    uint32_t line = 1;
    uint32_t column = 1;
};

// Returns the line and column of the byte at offset in source. An offset at or past the end
// names the place behind the last byte.
SourcePosition LocateOffset(std::string_view source, size_t offset);

} // namespace orvdsc::tmplc
