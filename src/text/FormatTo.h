#pragma once

namespace orvdsc {

class ByteSink;

// Writes `format` to `sink` with the program's own directives; each argument is 32 bits wide:
//   %%  one '%'                       %d  int, decimal
//   %t  unsigned, decimal             %x  unsigned, lower-case hexadecimal
//   %s  const char*, unchanged        %q  const char*, quoted with '"' when it holds a space,
//                                         tab or '"' ('"' and '\' then escaped with '\')
//   %f  unsigned count, then int c: the byte c, count times
// Any other directive writes nothing and takes no argument; a trailing '%' ends the format.
// Returns 0 or the first non-zero status of a Write; what was written before it stays.
[[nodiscard]] int FormatTo(ByteSink& sink, const char* format, ...);

} // namespace orvdsc
