#pragma once

#include <cstdint>
#include <ctime>

namespace orvdsc {

// Where the engine reads the time: the last-seen time of endpoints, their age in the expiry
// passes and the pacing of queries, all in whole seconds as std::time gives them. The Discoverer
// is handed one at construction, so that tests can drive time instead of waiting for it. Now is
// called on the worker thread; an implementation shared with other threads must allow that.
class EngineClock {
  public:
    virtual ~EngineClock() = default;
    virtual std::time_t Now() const = 0;
    // A monotonic time in milliseconds, for spacing the queries sent early after an overflow
    // or a new interface (at most one a second), which whole seconds are too coarse for. The
    // steady clock of the standard library unless an implementation says otherwise.
    virtual uint64_t MonotonicMilliseconds() const;
};

// The standard library's clock (std::time); one object for the whole process.
const EngineClock& SystemClock();

} // namespace orvdsc
