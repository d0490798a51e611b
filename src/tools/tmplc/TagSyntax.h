#pragma once

#include "tools/tmplc/CompileError.h"

#include <cstddef>
#include <string_view>

namespace orvdsc::tmplc {

// The largest argument text that fits the 16-bit length of an argument block.
constexpr size_t TAG_ARGS_MAX = 65535;

// Checks a tag name as written in the source (offset: where it begins). A name is one or more
// "^" (each selects the next outer scope) followed by at least one of A-Z a-z 0-9 "-" "_" "."
// ":", at most TAG_NAME_MAX bytes in all, prefixes included. Returns false with error filled
// otherwise.
[[nodiscard]] bool CheckTagName(std::string_view name, size_t offset, CompileError& error);

// Checks an argument text (a query string) so that the evaluator's parser takes it as written:
// pairs joined by "&", each NAME=VALUE with a non-empty NAME, "%" only as "%HH" and never "%00",
// no control bytes, at most TAG_ARGS_MAX bytes. A text that the parser would reject as a whole
// would make the tag silently lose all its arguments, so it is an error here.
[[nodiscard]] bool CheckTagArgs(std::string_view args, size_t offset, CompileError& error);

} // namespace orvdsc::tmplc
