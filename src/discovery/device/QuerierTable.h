#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "discovery/device/TokenBucket.h"

namespace orvdsc {

// What a responder keeps of one querier address: its budgets and where its next answers start
// in the device list, so that a limited querier still hears of every device over successive
// queries.
struct QuerierState {
    uint32_t address = 0;
    bool used = false;
    uint64_t lastUsedMilliseconds = 0;
    TokenBucket bytes;
    TokenBucket answers;
    uint32_t offset = 0;
};

// The queriers' states in a table of fixed size, allocated once, so that queries from any
// number of (forged) source addresses cannot make it grow. It is set-associative: a keyed hash
// of the address picks a set of WAYS entries, and a querier that is not in its set takes a free
// entry there or the one used longest ago. The key is random per table unless a test gives one,
// so that nobody can aim many addresses at one set to push a given querier out. A querier that
// is pushed out starts again with full budgets; the total budget, kept elsewhere, still holds.
class QuerierTable {
  public:
    static constexpr std::size_t WAYS = 4;
    static constexpr std::size_t SETS = 1024;
    static constexpr std::size_t CAPACITY = WAYS * SETS;

    // `hashKey` 0: a random key.
    explicit QuerierTable(uint64_t hashKey = 0);

    // The state of `address`, marked used at `nowMilliseconds`. `isNew` tells that the querier
    // was not in the table: the entry then holds only its address and the caller sets it up.
    QuerierState& Find(uint32_t address, uint64_t nowMilliseconds, bool& isNew);

    std::size_t Count() const { return count; }

  private:
    std::vector<QuerierState> entries;
    uint64_t key;
    std::size_t count = 0;
};

} // namespace orvdsc
