#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace orvdsc::tmplc {

// Exit statuses of the tool.
constexpr int TMPLC_EXIT_OK = 0;
constexpr int TMPLC_EXIT_FAILED = 2; // bad usage, a bad source, or a file that cannot be used

// Runs the template compiler with its arguments (without the program name):
//   compile SOURCE -o OUTPUT   compile a template source; OUTPUT is written only on success
//   dump FILE                  list a compiled template record by record on out
//   -h, --help; -V, --version
// Options (-o, --output) may stand anywhere; "--" ends them.
// Listings, help and version go to out; error messages to err, as "FILE:LINE:COLUMN: error:
// ..." for a bad source. Returns the process exit status.
[[nodiscard]] int RunTmplc(std::span<const std::string_view> args, std::ostream& out,
                           std::ostream& err);

} // namespace orvdsc::tmplc
