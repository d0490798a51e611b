#pragma once

namespace orvdsc {

// The encodings and scanners behind the output filters of Tag::WriteValue.

// A new string with '&', '<', '>' and '"' replaced by their HTML entities (the apostrophe is
// kept); NULL when memory ran out.
char* HtmlEscape(const char* text);

// True when HtmlEscape would change `text` (it holds one of the four characters).
bool HtmlEscapeChanges(const char* text);

// The first character that is not white space (possibly the NUL), white space being the "C"
// locale's: space, tab, line feed, vertical tab, form feed, carriage return.
const char* SkipSpace(const char* text);

// The first white-space character, or the NUL.
const char* SkipNonSpace(const char* text);

} // namespace orvdsc
