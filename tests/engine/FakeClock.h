#pragma once

#include <atomic>
#include <ctime>

#include "discovery/engine/EngineClock.h"

namespace orvdsc::test {

// An engine clock that stands still until the test moves it; a worker may read it meanwhile.
class FakeClock : public EngineClock {
  public:
    explicit FakeClock(std::time_t start) : now(start) {}
    std::time_t Now() const override { return now.load(); }
    void Set(std::time_t time) { now.store(time); }
    void Advance(std::time_t seconds) { now.fetch_add(seconds); }

  private:
    std::atomic<std::time_t> now;
};

} // namespace orvdsc::test
