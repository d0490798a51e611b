#pragma once

#include "text/ByteSink.h"

#include <cstdint>

namespace orvdsc {

// Seek origins of TemplateStream::Seek.
constexpr int OP_SEEK_START = 0;
constexpr int OP_SEEK_CURRENT = 1;
constexpr int OP_SEEK_END = 2;

// The evaluator's view of a compiled template: sequential reads, seeks, position queries and
// copies of byte ranges straight to an output sink, so that literal text is never copied twice.
// Write is inherited from ByteSink; template streams are read-only in this program.
class TemplateStream : public ByteSink {
  public:
    // Delivers up to `count` bytes into `buffer`; `count` comes back as the number delivered,
    // 0 at the end of the data. Returns a status.
    [[nodiscard]] virtual int Read(void* buffer, uint32_t& count) = 0;

    // Moves to `offset` from the start (OP_SEEK_START), the current position (OP_SEEK_CURRENT)
    // or the end (OP_SEEK_END). ST_BAD_ARG, position unchanged, for any other origin or a
    // target before the start or behind the end; the end itself is allowed.
    [[nodiscard]] virtual int Seek(int32_t offset, int origin) = 0;

    // Stores the current position.
    [[nodiscard]] virtual int Tell(uint32_t& position) = 0;

    // Writes the bytes between the positions `from` and `to` (the end limited to the data) to
    // `sink` with one Write and returns the sink's status; nothing and 0 when `from` lies
    // behind that end. The position does not move.
    [[nodiscard]] virtual int CopyRangeTo(ByteSink& sink, uint32_t from, uint32_t to) = 0;

    // The first byte of the template.
    virtual const uint8_t* Data() = 0;
};

// Reads exactly `count` bytes: Read's status when it fails, ST_MALFORMED when fewer came.
[[nodiscard]] int ReadExact(TemplateStream& stream, void* buffer, uint32_t count);

} // namespace orvdsc
