#pragma once

#include "discovery/client/WindowServices.h"

namespace orvdsc {

// The sound clock from the system's wall-clock time, in units of 100 microseconds.
class SystemClock : public Clock {
  public:
    uint64_t Now() override;
};

} // namespace orvdsc
