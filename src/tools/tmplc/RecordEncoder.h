#pragma once

#include "tools/tmplc/CompileError.h"
#include "tools/tmplc/TemplateNode.h"

#include <cstdint>
#include <vector>

namespace orvdsc::tmplc {

// Streams address templates with signed 32-bit offsets, so no compiled template may be larger.
constexpr uint64_t TEMPLATE_SIZE_MAX = 0x7FFFFFFF;

// Encodes a parsed template into the compiled record format: each node one record, blocks closed
// by OP_END, and the whole template ended by OP_END. Every length field is 16 bits unless its
// payload needs more (then OP_LONG_LENGTH and 32 bits); an if with else is OP_IF_ELSE unless its
// then-part needs a 32-bit length (OP_IF_ELSE_LONG). An empty then-part is written as T = 0 with
// no end marker. Returns false with error filled when the result would exceed TEMPLATE_SIZE_MAX.
[[nodiscard]] bool EncodeTemplate(const std::vector<TemplateNode>& nodes, std::vector<uint8_t>& out,
                                  CompileError& error);

} // namespace orvdsc::tmplc
