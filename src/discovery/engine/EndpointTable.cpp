#include "discovery/engine/EndpointTable.h"

#include <cstring>

namespace orvdsc {

uint32_t EndpointTable::BucketIndex(uint32_t address, uint32_t port) {
    // The address counts as the integer its wire bytes form when read little-endian (first
    // octet least significant), whatever the byte order of this machine.
    unsigned char octets[4];
    std::memcpy(octets, &address, sizeof octets);
    uint32_t value = static_cast<uint32_t>(octets[0]) | static_cast<uint32_t>(octets[1]) << 8 |
                     static_cast<uint32_t>(octets[2]) << 16 |
                     static_cast<uint32_t>(octets[3]) << 24;
    return (value + (port & 0xFFFFu)) % BUCKET_COUNT;
}

void EndpointTable::PushFront(uint32_t bucket, Endpoint* endpoint) {
    Bucket& list = buckets[bucket];
    EndpointLink& link = endpoint->EngineState({}).link;
    link.prev = nullptr;
    link.next = list.first;
    if (list.first != nullptr) {
        list.first->prev = &link;
    } else {
        list.last = &link;
    }
    list.first = &link;
}

void EndpointTable::Unlink(uint32_t bucket, Endpoint* endpoint) {
    Bucket& list = buckets[bucket];
    EndpointLink& link = endpoint->EngineState({}).link;
    (link.prev != nullptr ? link.prev->next : list.first) = link.next;
    (link.next != nullptr ? link.next->prev : list.last) = link.prev;
    link.next = nullptr;
    link.prev = nullptr;
}

} // namespace orvdsc
