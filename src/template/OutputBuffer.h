#pragma once

#include "text/ByteSink.h"

#include <cstdint>

namespace orvdsc {

// A growable in-memory sink that collects a template's output as one NUL-terminated text.
// It grows in steps that leave 512 spare bytes, so the many small writes of a template cost one
// resize per half kilobyte or so; Take shrinks once to the exact size.
class OutputBuffer : public ByteSink {
  public:
    OutputBuffer() = default;
    ~OutputBuffer() override;
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Appends the bytes. When they do not fit into the spare room (also for every write into
    // an empty buffer, even of 0 bytes) the block is resized to length + n + 513 bytes. If that
    // fails the text written so far is released, the buffer is empty again and the result is
    // ST_NO_MEMORY.
    [[nodiscard]] int Write(uint32_t length, const void* bytes) override;

    // Hands the text to the caller (release with MemFree) and empties the buffer; NULL when
    // nothing was written since the last Take.
    char* Take();

    // The text so far (NULL before the first Write), its length and the free room behind it.
    const char* text() const { return data; }
    uint32_t size() const { return length; }
    uint32_t room() const { return spare; }

  private:
    char* data = nullptr;
    uint32_t length = 0;
    uint32_t spare = 0;
};

} // namespace orvdsc
