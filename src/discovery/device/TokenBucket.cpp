#include "discovery/device/TokenBucket.h"

namespace orvdsc {

TokenBucket::TokenBucket(uint32_t rate, uint32_t capacity, uint64_t nowMilliseconds)
    : perSecond(rate), capacityMilli(static_cast<uint64_t>(capacity) * 1000),
      milliTokens(capacityMilli), lastMilliseconds(nowMilliseconds) {}

void TokenBucket::Refill(uint64_t nowMilliseconds) {
    if (nowMilliseconds <= lastMilliseconds || perSecond == 0) {
        return;
    }
    const uint64_t elapsed = nowMilliseconds - lastMilliseconds;
    lastMilliseconds = nowMilliseconds;
    // A rate in tokens a second brings exactly `perSecond` thousandths in each millisecond.
    // Comparing the time it takes to fill up first keeps the product from overflowing after
    // a long idle time.
    const uint64_t missing = capacityMilli - milliTokens;
    if (elapsed >= missing / perSecond + 1) {
        milliTokens = capacityMilli;
    } else {
        milliTokens += elapsed * perSecond;
        if (milliTokens > capacityMilli) {
            milliTokens = capacityMilli;
        }
    }
}

bool TokenBucket::Holds(uint32_t amount) const {
    return perSecond == 0 || milliTokens >= static_cast<uint64_t>(amount) * 1000;
}

void TokenBucket::Take(uint32_t amount) {
    if (perSecond != 0) {
        milliTokens -= static_cast<uint64_t>(amount) * 1000;
    }
}

} // namespace orvdsc
