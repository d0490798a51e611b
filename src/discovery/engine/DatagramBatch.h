#pragma once

#include <cstdint>

#include "text/Memory.h"

namespace orvdsc {

// One datagram of a batch, as received.
struct BatchEntry {
    uint32_t length = 0;         // bytes in the slot (for an unusable datagram: as the system said)
    uint32_t source = 0;         // sender's IPv4 address, network order (0 where the system
                                 // does not tell it for an unusable datagram)
    uint16_t sourcePort = 0;     // host order
    uint32_t interfaceIndex = 0; // arrival interface; 0 when the system did not tell
    bool unusable = false;       // empty, longer than the slot, or not from IPv4: dropped
};

// Datagrams fetched from the socket in one system call and handed to the worker one at a time.
// UdpChannel::ReceiveBatch fills it; Take hands out the entries in the order they arrived. Each
// slot holds a datagram of up to SlotSize() - 1 bytes and one spare byte for the NUL that the
// answer's parse writes.
class DatagramBatch {
  public:
    // The most datagrams fetched at once: enough to make the system call's cost small per
    // datagram, few enough that the slots stay in the cache.
    static constexpr uint32_t MAX_COUNT = 64;

    // Makes room for `count` (1 to MAX_COUNT) slots of `slotSize` (at least 2) bytes. False
    // when memory ran out or the sizes are out of range; the batch is then empty.
    [[nodiscard]] bool Allocate(uint32_t count, uint32_t slotSize);
    void Release();

    uint32_t Capacity() const { return capacity; }
    // The most datagrams the next fill may fetch: Capacity(), or fewer when the caller has room
    // for fewer (1 at the least).
    uint32_t FillLimit() const { return limit == 0 || limit > capacity ? capacity : limit; }
    void LimitFill(uint32_t most) { limit = most; }
    uint32_t SlotSize() const { return slotSize; }
    char* Bytes(uint32_t slot) { return storage.get() + static_cast<std::size_t>(slot) * slotSize; }
    BatchEntry& Entry(uint32_t slot) { return entries.get()[slot]; }

    // Forgets every entry (before a fill).
    void Clear();
    // The slot of the next entry not yet taken; false when every entry was taken.
    [[nodiscard]] bool Take(uint32_t& slot);
    // True when every entry was taken and the fill found fewer datagrams than it could fetch:
    // the socket's queue was empty at that moment.
    bool Drained() const { return taken == filled && filled < FillLimit(); }

    // Set by the fill:
    uint32_t filled = 0;         // entries fetched
    bool watchReady = false;     // the wait ended for an interface notice, nothing fetched
    bool dropCountKnown = false; // the system reported its count of dropped datagrams
    uint32_t dropCount = 0;      // datagrams dropped at the full receive buffer since the open

  private:
    MemPtr<char> storage;
    MemPtr<BatchEntry> entries;
    uint32_t capacity = 0;
    uint32_t slotSize = 0;
    uint32_t limit = 0;
    uint32_t taken = 0;
};

} // namespace orvdsc
