/*
 * Supplies the process-wide default clock: one static StandardClock answers Now with std::time,
 * while MonotonicMilliseconds, inherited by every EngineClock, reads the steady clock in whole
 * milliseconds.
 */
#include "discovery/engine/EngineClock.h"

#include <chrono>

namespace orvdsc {

namespace {

class StandardClock final : public EngineClock {
  public:
    std::time_t Now() const override { return std::time(nullptr); }
};

const StandardClock standardClock;

} // namespace

uint64_t EngineClock::MonotonicMilliseconds() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

const EngineClock& SystemClock() {
    return standardClock;
}

} // namespace orvdsc
