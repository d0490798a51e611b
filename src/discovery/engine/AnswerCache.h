#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "discovery/engine/Endpoint.h"

namespace orvdsc {

// Recognises an answer that repeats, byte for byte, the latest accepted answer of an endpoint
// in the table. Identical bytes parse to the identical list, so such an answer can only refresh
// lastSeen; the cache lets the engine do that without parsing it again, which is most of the
// traffic of a network whose devices answer every query.
//
// A direct-mapped table of endpoint pointers indexed by a hash of the sender's address and the
// bytes; a hit is confirmed against the endpoint's own copy of its answer, so a collision only
// costs a miss. Endpoints leave the cache when they leave the table. Guarded by the table lock.
class AnswerCache {
  public:
    static constexpr uint32_t NO_SLOT = UINT32_MAX;

    static uint64_t Hash(uint32_t address, const char* bytes, uint32_t length);

    // The endpoint whose latest answer from `address` is exactly these bytes, or NULL.
    Endpoint* Find(uint32_t address, const char* bytes, uint32_t length, uint64_t hash) const;

    // Takes `bytes` (MemAlloc, taken over) as the endpoint's latest answer and enters it.
    void Remember(Endpoint* endpoint, char* bytes, uint32_t length, uint64_t hash);

    // Takes the endpoint out of the cache (its answer copy stays until it is destroyed).
    void Forget(Endpoint* endpoint);

    // Forgets every endpoint without touching them (they may be gone already).
    void Clear();

  private:
    struct Slot {
        uint64_t hash;
        Endpoint* endpoint; // NULL: free
        const char* bytes;
        uint32_t address;
        uint32_t length;
    };
    void Insert(Endpoint* endpoint);
    void Grow();

    std::vector<Slot> slots;
    std::size_t entries = 0;
};

} // namespace orvdsc
