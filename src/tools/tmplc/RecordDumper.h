#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orvdsc::tmplc {

// Where and why a compiled template could not be decoded.
struct DumpError {
    size_t offset = 0;
    std::string message;
};

// Decodes a compiled template record by record into a readable listing, one line per record:
// the offset in hex, the leading bytes (op byte, length field and, for tags, the name byte),
// then the record indented by its nesting, e.g.
//   0x099  04 80 00 8B         if L=128 "attr-exists" args "name=descr"
//   0x0B4  01 2E 00              text L=46 "\n    <tr>..."
// Text is escaped as EscapeBytes does. The decoder is stricter than the evaluator: every
// nested record must fit inside its parent and every block must end exactly where its record's
// length says, because a compiled file that disagrees with itself is what this listing is for
// finding. Returns true with the whole listing in out, or false with the listing up to the
// problem in out and the problem in error. Never reads outside data, whatever its contents.
[[nodiscard]] bool DumpTemplate(std::span<const uint8_t> data, std::string& out, DumpError& error);

} // namespace orvdsc::tmplc
