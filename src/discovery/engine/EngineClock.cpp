#include "discovery/engine/EngineClock.h"

namespace orvdsc {

namespace {

class StandardClock final : public EngineClock {
  public:
    std::time_t Now() const override { return std::time(nullptr); }
};

const StandardClock standardClock;

} // namespace

const EngineClock& SystemClock() {
    return standardClock;
}

} // namespace orvdsc
