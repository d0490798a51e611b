#pragma once

#include <cstdint>

#include "discovery/device/QuerierTable.h"
#include "discovery/device/TokenBucket.h"

namespace orvdsc {

// The answer budgets of a responder, each a second's worth; 0 lifts that limit.
struct AnswerLimits {
    uint32_t querierBytesPerSecond = 16384; // answer bytes to one querier address
    uint32_t totalBytesPerSecond = 65536;   // answer bytes to all queriers together
    uint32_t answersPerSecond = 200;        // answers to one querier address
};

// Keeps a responder from serving as a traffic amplifier. A small query with a forged source
// address could otherwise make many devices, or one long answer, flood that address. Every
// answer is paid from three token buckets that refill continuously: the querier's bytes, the
// querier's answers and the bytes of all queriers together. A byte bucket holds a second's worth,
// and at least one longest answer so that a low budget still lets every answer through in turn.
// Over any stretch of T seconds, the responder sends at most the total budget times (T + 1)
// bytes, whoever asks.
class AnswerLimiter {
  public:
    // `hashKey` as for QuerierTable (0: random).
    explicit AnswerLimiter(const AnswerLimits& limits, uint64_t hashKey = 0);

    // The state of `querier` with its buckets, and the total one, refilled to `nowMilliseconds`
    // (a monotonic clock). Valid until the next Begin.
    QuerierState& Begin(uint32_t querier, uint64_t nowMilliseconds);

    // Pays one answer of `bytes` to `querier` (from Begin) from every budget, or nothing when
    // one of them does not hold it: then the answer must be withheld.
    [[nodiscard]] bool Take(QuerierState& querier, uint32_t bytes);

    std::size_t QuerierCount() const { return queriers.Count(); }
    // Bytes the total budget holds now.
    uint64_t TotalLevel() const { return total.Level(); }

  private:
    AnswerLimits limits;
    QuerierTable queriers;
    TokenBucket total;
};

} // namespace orvdsc
