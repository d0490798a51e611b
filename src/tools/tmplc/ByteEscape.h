#pragma once

#include <string>
#include <string_view>

namespace orvdsc::tmplc {

// Writes bytes so that a person can read them on one line and the same escapes can be typed
// back into quoted template text: \n, \r, \t, \\ and \" for themselves, \xHH for every other
// byte below 0x20 and from 0x7F up; the rest as they are.
std::string EscapeBytes(std::string_view bytes);

// The escaped bytes in single quotes for an error message, cut to a readable length.
std::string QuoteForMessage(std::string_view bytes);

} // namespace orvdsc::tmplc
