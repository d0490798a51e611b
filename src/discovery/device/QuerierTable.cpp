#include "discovery/device/QuerierTable.h"

#include <bit>
#include <random>

namespace orvdsc {

namespace {

uint64_t RandomKey() {
    std::random_device source;
    return (static_cast<uint64_t>(source()) << 32) ^ source();
}

} // namespace

QuerierTable::QuerierTable(uint64_t hashKey)
    : entries(CAPACITY), key((hashKey != 0 ? hashKey : RandomKey()) | 1) {}

QuerierState& QuerierTable::Find(uint32_t address, uint64_t nowMilliseconds, bool& isNew) {
    // Multiply-shift hashing with an odd key: the top bits of the product pick the set.
    static_assert((SETS & (SETS - 1)) == 0, "the set count is a power of two");
    constexpr int SET_BITS = std::countr_zero(SETS);
    const uint64_t set = (static_cast<uint64_t>(address) * key) >> (64 - SET_BITS);
    QuerierState* first = &entries[set * WAYS];
    // A free entry is taken first; when the set is full, the one used longest ago.
    QuerierState* chosen = first;
    for (std::size_t way = 0; way < WAYS; ++way) {
        QuerierState& entry = first[way];
        if (entry.used && entry.address == address) {
            entry.lastUsedMilliseconds = nowMilliseconds;
            isNew = false;
            return entry;
        }
        if (!chosen->used) {
            continue;
        }
        if (!entry.used || entry.lastUsedMilliseconds < chosen->lastUsedMilliseconds) {
            chosen = &entry;
        }
    }
    if (!chosen->used) {
        ++count;
    }
    *chosen = QuerierState{};
    chosen->address = address;
    chosen->used = true;
    chosen->lastUsedMilliseconds = nowMilliseconds;
    isNew = true;
    return *chosen;
}

} // namespace orvdsc
