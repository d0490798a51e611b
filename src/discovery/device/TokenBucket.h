#pragma once

#include <cstdint>

namespace orvdsc {

// A token bucket: `perSecond` tokens flow in continuously up to `capacity`, and a taker
// gets all the tokens it asks for or none. Levels are kept in thousandths of a token, so
// that millisecond steps refill exactly with integer arithmetic. A bucket with a rate of 0
// is unlimited: it holds any amount.
class TokenBucket {
  public:
    TokenBucket() = default;
    // Starts full at `nowMilliseconds` (a monotonic clock).
    TokenBucket(uint32_t perSecond, uint32_t capacity, uint64_t nowMilliseconds);

    // Adds what flowed in since the last refill. A clock that goes back adds nothing and
    // does not move the bucket's own time back.
    void Refill(uint64_t nowMilliseconds);

    bool Holds(uint32_t amount) const;
    // Takes `amount`, which the bucket must hold.
    void Take(uint32_t amount);

    bool Unlimited() const { return perSecond == 0; }
    // Whole tokens held now (for tests and figures).
    uint64_t Level() const { return milliTokens / 1000; }

  private:
    uint32_t perSecond = 0;
    uint64_t capacityMilli = 0;
    uint64_t milliTokens = 0;
    uint64_t lastMilliseconds = 0;
};

} // namespace orvdsc
