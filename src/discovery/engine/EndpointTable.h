#pragma once

#include <cstdint>

#include "discovery/engine/Endpoint.h"

namespace orvdsc {

// The engine's table of endpoints: BUCKET_COUNT intrusive doubly linked lists of the endpoints'
// `link` fields. New entries enter at the front, walks go from front to back and an entry is
// unlinked in constant time. Not thread-safe: the Discoverer guards it with its table lock.
class EndpointTable {
  public:
    static constexpr uint32_t BUCKET_COUNT = 171;

    struct Bucket {
        EndpointLink* first = nullptr;
        EndpointLink* last = nullptr;
    };

    // The bucket of an address (network byte order read as a little-endian integer) and a port:
    // (address + port) mod 171 in wrapping 32-bit arithmetic. Only the low 16 bits of the port
    // count, the same bits that identify the endpoint, so that one device never lands in two
    // buckets.
    static uint32_t BucketIndex(uint32_t address, uint32_t port);

    void PushFront(uint32_t bucket, Endpoint* endpoint);
    void Unlink(uint32_t bucket, Endpoint* endpoint);
    EndpointLink* First(uint32_t bucket) const { return buckets[bucket].first; }
    bool IsEmpty(uint32_t bucket) const { return buckets[bucket].first == nullptr; }

  private:
    Bucket buckets[BUCKET_COUNT];
};

} // namespace orvdsc
