#pragma once

namespace orvdsc {

// The nesting depth that every test of a template starts with.
constexpr int TAG_GLOB_DEPTH = 16;

// Matches `text` against the wildcard `pattern`, byte for byte and case-sensitively:
//   ?        any one character
//   *        any run of characters (a run of several '*' counts as one)
//   [...]    one character of a class: single characters, ranges "a-z" in either order
//            (bytes compared as signed 8-bit values), '\' escaping any member; no negation,
//            "[]" and a class without its ']' match nothing
//   \c       the character c itself; a '\' at the end of the pattern matches nothing
// `depth` bounds the runs of '*': the first depth - 1 runs behave as above, the run number
// `depth` can only take the whole rest of the text, and depth 0 matches nothing.
// Runs in time proportional to the product of the lengths and allocates nothing.
bool GlobMatch(const char* pattern, const char* text, int depth = TAG_GLOB_DEPTH);

} // namespace orvdsc
