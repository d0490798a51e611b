#pragma once

#include <cstdint>
#include <unordered_map>

namespace orvdsc {

// Limits the answers sent to each querier address, so that a small query with a forged source
// cannot turn a responder with many devices into a traffic amplifier. Each querier has a bucket
// of `answersPerSecond` tokens that refills continuously; the table of queriers is bounded.
class AnswerLimiter {
  public:
    static constexpr std::size_t MAX_QUERIERS = 4096;

    // 0 answers per second: no limit.
    explicit AnswerLimiter(uint32_t answersPerSecond) : rate(answersPerSecond) {}

    // How many of `wanted` answers may go to `querier` at `nowMilliseconds` (a monotonic
    // clock), taking them from its bucket. When the table is full and no querier has been idle
    // for a second, a new querier gets nothing.
    uint32_t Take(uint32_t querier, uint32_t wanted, uint64_t nowMilliseconds);

    // Where the next answers to `querier` start in the device list, so that a limited querier
    // still hears of every device over successive queries; Advance moves it on.
    uint32_t Offset(uint32_t querier) const;
    void Advance(uint32_t querier, uint32_t sent, uint32_t deviceCount);

    std::size_t QuerierCount() const { return queriers.size(); }

  private:
    struct Entry {
        double tokens;
        uint64_t lastMilliseconds;
        uint32_t offset;
    };
    void Prune(uint64_t nowMilliseconds);

    uint32_t rate;
    std::unordered_map<uint32_t, Entry> queriers;
};

} // namespace orvdsc
