#pragma once

#include <cstdint>

namespace orvdsc {

// The one output interface through which all composed text flows: template output, the
// OutputBuffer and the QueryWriter. Write appends `length` bytes (not NUL-terminated; 0 is
// allowed) and returns a status, 0 for success.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    [[nodiscard]] virtual int Write(uint32_t length, const void* bytes) = 0;
};

} // namespace orvdsc
