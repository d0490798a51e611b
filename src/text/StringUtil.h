#pragma once

namespace orvdsc {

class ByteSink;

// Concatenates the strings up to the terminating nullptr into one new block (MemFree), or
// returns NULL when memory ran out. With nothing but the nullptr it returns a new empty string.
char* JoinStrings(const char* first, ...) __attribute__((sentinel));

// A new copy of `text` (JoinStrings of that one string), or NULL.
char* DupString(const char* text);

// True when `text` is not empty and its last character is '/'.
bool EndsWithSlash(const char* text);

// True when every character is white space in the "C" locale; the empty string is blank.
bool IsBlank(const char* text);

// One Write of the whole string without its NUL; returns the sink's status.
[[nodiscard]] int WriteString(ByteSink& sink, const char* text);

} // namespace orvdsc
