#pragma once

#include <string>

namespace orvdsc::test {

// UTF-8 and UTF-16 into each other, through the system's own conversion, for comparing the
// Windows helpers' results with texts written in UTF-8.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

} // namespace orvdsc::test
