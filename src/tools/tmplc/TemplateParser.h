#pragma once

#include "tools/tmplc/CompileError.h"
#include "tools/tmplc/TemplateNode.h"
#include "tools/tmplc/TemplateToken.h"

#include <cstddef>
#include <vector>

namespace orvdsc::tmplc {

// Blocks nest at most this deep. The evaluator walks nested blocks by recursion, so a bound
// here keeps every compiled template within a small, predictable stack depth.
constexpr size_t TEMPLATE_NESTING_MAX = 64;

// Builds the tree of a template from its tokens: checks every tag name and argument text, pairs
// each "#if"/"#loop" with its end, places "#else", and fills nodes. Returns false with the first
// problem in error.
[[nodiscard]] bool ParseTemplate(const std::vector<TemplateToken>& tokens,
                                 std::vector<TemplateNode>& nodes, CompileError& error);

} // namespace orvdsc::tmplc
