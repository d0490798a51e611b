#include "discovery/engine/ExpirySweep.h"

#include <climits>

#include "discovery/engine/Endpoint.h"

namespace orvdsc {

namespace {

// Whole seconds from `lastSeen` to `now`, cut toward zero, as a signed 32-bit number; a lastSeen
// in the future (clock set back) gives a negative age.
int32_t AgeInSeconds(std::time_t now, std::time_t lastSeen) {
    double seconds = std::difftime(now, lastSeen);
    return seconds >= 2147483647.0    ? INT32_MAX
           : seconds <= -2147483648.0 ? INT32_MIN
                                      : static_cast<int32_t>(seconds);
}

} // namespace

void ExpirySweep::Reset() {
    cursor = 0;
    resume = nullptr;
    cycleTime = 0;
    cycleSteps = 0;
    sweptAt = -1;
}

EndpointLink* ExpirySweep::Step(EndpointTable& table, std::time_t now, uint32_t expirySeconds) {
    if (now != cycleTime) {
        cycleTime = now;
        cycleSteps = 0;
    }
    EndpointLink* expired = nullptr;
    const uint32_t start = cursor;
    uint32_t budget = BUDGET;
    do {
        if (!WalkBucket(table, now, expirySeconds, budget, expired)) {
            break;
        }
        cursor = (cursor + 1) % EndpointTable::BUCKET_COUNT;
        ++cycleSteps;
    } while (cursor != start && budget > 0);
    // One bucket more than the table has: the bucket where the second began may have been
    // walked partly before it.
    if (cycleSteps > EndpointTable::BUCKET_COUNT) {
        sweptAt = now;
    }
    return expired;
}

bool ExpirySweep::WalkBucket(EndpointTable& table, std::time_t now, uint32_t expirySeconds,
                             uint32_t& budget, EndpointLink*& expired) {
    EndpointLink* entry = resume != nullptr ? resume : table.First(cursor);
    resume = nullptr;
    while (entry != nullptr) {
        if (budget == 0) {
            resume = entry;
            return false;
        }
        --budget;
        Endpoint* endpoint = entry->owner;
        entry = entry->next;
        EndpointEngineState& state = endpoint->EngineState({});
        if (state.useCount != 0) {
            cycleSteps = 0; // a held endpoint was not examined in this cycle
            continue;
        }
        int32_t age = AgeInSeconds(now, endpoint->lastSeen);
        if (age >= 0 && static_cast<uint32_t>(age) >= expirySeconds) {
            table.Unlink(cursor, endpoint);
            state.link.next = expired;
            expired = &state.link;
        }
    }
    return true;
}

} // namespace orvdsc
