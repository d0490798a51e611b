#pragma once

#include "tools/tmplc/CompileError.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvdsc::tmplc {

// Compiles template source text (docs/template-syntax.md) into the compiled record format.
// Returns true with the bytes in out, or false with the first problem in error and out
// unchanged.
[[nodiscard]] bool CompileTemplate(std::string_view source, std::vector<uint8_t>& out,
                                   CompileError& error);

} // namespace orvdsc::tmplc
