#include "discovery/device/AnswerLimiter.h"

#include <algorithm>

namespace orvdsc {

uint32_t AnswerLimiter::Take(uint32_t querier, uint32_t wanted, uint64_t nowMilliseconds) {
    if (rate == 0) {
        return wanted;
    }
    auto found = queriers.find(querier);
    if (found == queriers.end()) {
        if (queriers.size() >= MAX_QUERIERS) {
            Prune(nowMilliseconds);
            if (queriers.size() >= MAX_QUERIERS) {
                return 0;
            }
        }
        found =
            queriers.emplace(querier, Entry{static_cast<double>(rate), nowMilliseconds, 0}).first;
    }
    Entry& entry = found->second;
    uint64_t elapsed =
        nowMilliseconds > entry.lastMilliseconds ? nowMilliseconds - entry.lastMilliseconds : 0;
    entry.tokens = std::min(static_cast<double>(rate),
                            entry.tokens + static_cast<double>(elapsed) * rate / 1000.0);
    entry.lastMilliseconds = nowMilliseconds;
    auto granted = static_cast<uint32_t>(std::min(entry.tokens, static_cast<double>(wanted)));
    entry.tokens -= granted;
    return granted;
}

uint32_t AnswerLimiter::Offset(uint32_t querier) const {
    auto found = queriers.find(querier);
    return found == queriers.end() ? 0 : found->second.offset;
}

void AnswerLimiter::Advance(uint32_t querier, uint32_t sent, uint32_t deviceCount) {
    auto found = queriers.find(querier);
    if (found != queriers.end() && deviceCount > 0) {
        found->second.offset = (found->second.offset + sent) % deviceCount;
    }
}

void AnswerLimiter::Prune(uint64_t nowMilliseconds) {
    // A querier idle for a second has a full bucket again: forgetting it changes nothing.
    for (auto entry = queriers.begin(); entry != queriers.end();) {
        if (nowMilliseconds - entry->second.lastMilliseconds >= 1000) {
            entry = queriers.erase(entry);
        } else {
            ++entry;
        }
    }
}

} // namespace orvdsc
