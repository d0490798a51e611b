#pragma once

#include "tools/tmplc/CompileError.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace orvdsc::tmplc {

// Decodes the quoted text that begins with the double quote at quoteStart in source: the bytes
// up to the closing quote, with the escapes \n \r \t \\ \" and \xHH (any byte but \x00, which
// would end the rendered text early). Quoted text ends on its own line. Returns true with the
// bytes in text and end set behind the closing quote, or false with error filled; tagStart is
// where an unterminated text is reported.
[[nodiscard]] bool DecodeQuotedText(std::string_view source, size_t tagStart, size_t quoteStart,
                                    std::string& text, size_t& end, CompileError& error);

} // namespace orvdsc::tmplc
