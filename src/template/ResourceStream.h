#pragma once

#include "template/TemplateStream.h"

namespace orvdsc {

// A read-only template stream over bytes that outlive it (a built-in resource); it never copies
// or releases them. Several streams may read the same bytes at once.
class ResourceStream : public TemplateStream {
  public:
    ResourceStream(const void* data, uint32_t size);

    // Refuses every write with ST_NOT_WRITABLE.
    [[nodiscard]] int Write(uint32_t length, const void* bytes) override;
    // Always ST_OK; delivers min(count, size - position) bytes.
    [[nodiscard]] int Read(void* buffer, uint32_t& count) override;
    [[nodiscard]] int Seek(int32_t offset, int origin) override;
    [[nodiscard]] int Tell(uint32_t& position) override;
    [[nodiscard]] int CopyRangeTo(ByteSink& sink, uint32_t from, uint32_t to) override;
    const uint8_t* Data() override;

  private:
    uint32_t size;
    uint32_t position = 0;
    const uint8_t* data;
};

} // namespace orvdsc
