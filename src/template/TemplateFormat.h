#pragma once

#include <cstdint>

// The compiled template record format, shared by the evaluator and the template compiler.
// A record is an op byte, a 16-bit (or, with OP_LONG_LENGTH, 32-bit) little-endian length of
// the payload, and the payload. A single 0x00 byte ends a block.
namespace orvdsc {

constexpr uint8_t OP_END = 0x00;
constexpr uint8_t OP_TEXT = 1;         // literal bytes
constexpr uint8_t OP_TAG = 2;          // tag header: a substitution
constexpr uint8_t OP_LOOP = 3;         // tag header, then a block run once per item
constexpr uint8_t OP_IF = 4;           // tag header, then a block run when the test is true
constexpr uint8_t OP_IF_ELSE = 5;      // tag header, 16-bit then-length T, then-part, else-block
constexpr uint8_t OP_IF_ELSE_LONG = 6; // as OP_IF_ELSE with a 32-bit then-length
constexpr uint8_t OP_KIND_MASK = 0x0F;
constexpr uint8_t OP_LONG_LENGTH = 0x80;

// Tag header: name byte (length in bits 0-6, at most TAG_NAME_MAX), the name, and with
// TAG_HAS_ARGS a 16-bit argument length and that many bytes of query-string arguments.
constexpr uint8_t TAG_HAS_ARGS = 0x80;
constexpr uint8_t TAG_NAME_MASK = 0x7F;
constexpr uint32_t TAG_NAME_MAX = 126;

} // namespace orvdsc
