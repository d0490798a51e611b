/*
 * Charges each answer to three token buckets: the querier's bytes and answers, kept in its querier
 * table entry, and one total byte bucket shared by all queriers. Begin refills them to the given
 * time, then Take pays or refuses.
 */
#include "discovery/device/AnswerLimiter.h"

#include <algorithm>

#include "discovery/device/DeviceRecord.h"

namespace orvdsc {

namespace {

// A budget of 200 bytes gives a capacity of 1379, so one longest answer still fits.
uint32_t ByteCapacity(uint32_t perSecond) {
    return std::max(perSecond, DeviceRecord::MAX_ANSWER_LENGTH);
}

} // namespace

AnswerLimiter::AnswerLimiter(const AnswerLimits& given, uint64_t hashKey)
    : limits(given), queriers(hashKey),
      total(given.totalBytesPerSecond, ByteCapacity(given.totalBytesPerSecond), 0) {}

QuerierState& AnswerLimiter::Begin(uint32_t querier, uint64_t nowMilliseconds) {
    total.Refill(nowMilliseconds);
    bool isNew = false;
    QuerierState& state = queriers.Find(querier, nowMilliseconds, isNew);
    if (isNew) {
        state.bytes = TokenBucket(limits.querierBytesPerSecond,
                                  ByteCapacity(limits.querierBytesPerSecond), nowMilliseconds);
        state.answers =
            TokenBucket(limits.answersPerSecond, limits.answersPerSecond, nowMilliseconds);
    } else {
        state.bytes.Refill(nowMilliseconds);
        state.answers.Refill(nowMilliseconds);
    }
    return state;
}

bool AnswerLimiter::Take(QuerierState& querier, uint32_t bytes) {
    // All three are checked before any is charged, so a refused answer takes nothing from any
    // bucket.
    if (!querier.bytes.Holds(bytes) || !querier.answers.Holds(1) || !total.Holds(bytes)) {
        return false;
    }
    querier.bytes.Take(bytes);
    querier.answers.Take(1);
    total.Take(bytes);
    return true;
}

} // namespace orvdsc
