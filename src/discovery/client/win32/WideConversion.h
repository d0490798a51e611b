#pragma once

#include <string>
#include <string_view>

namespace orvdsc {

// UTF-8 to UTF-16 and back for the window's calls; ill-formed input becomes replacement
// characters, never an error.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

} // namespace orvdsc
