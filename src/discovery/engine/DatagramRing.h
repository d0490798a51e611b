#pragma once

#include <cstddef>
#include <cstdint>

#include "discovery/engine/DatagramBatch.h"
#include "text/Memory.h"

namespace orvdsc {

// The datagrams fetched from the socket and not yet handled, oldest first. During a burst the
// worker fetches whatever the socket holds before it handles the next datagram, so the burst
// waits here instead of overflowing the socket's receive buffer while earlier answers are being
// handled (a new device costs far more than its fetch). The worker still takes the datagrams one
// at a time, in the order they arrived.
//
// A ring of bytes: each datagram takes a header, its bytes and one spare byte (for the NUL that
// the answer's parse writes), rounded up to 8 bytes, so typical answers of a few hundred bytes
// take little room. A datagram never wraps around the end. Worker thread only.
class DatagramRing {
  public:
    // Makes room for `bytes` bytes (at least a few datagrams). False when memory ran out.
    [[nodiscard]] bool Allocate(std::size_t bytes);
    void Release();
    void Clear();

    // How many datagrams of `length` bytes fit now, at the least.
    uint32_t RoomFor(uint32_t length) const;
    // Appends `entry` with a copy of its `entry.length` bytes (none for an unusable datagram).
    // False, and nothing appended, when it does not fit.
    [[nodiscard]] bool Push(const BatchEntry& entry, const char* bytes);
    // The oldest datagram, or NULL when there is none. Its bytes (`bytes`, one spare byte after
    // them) stay in place and writable until Pop.
    BatchEntry* Front(char*& bytes);
    // Removes the oldest datagram.
    void Pop();

    bool Empty() const { return count == 0; }
    uint32_t Count() const { return count; }

  private:
    struct Header {
        uint32_t size; // of the whole record, rounded up
        BatchEntry entry;
    };
    static std::size_t RecordSize(uint32_t length);

    MemPtr<char> storage;
    std::size_t capacity = 0;
    std::size_t head = 0; // the oldest record
    std::size_t tail = 0; // where the next record goes
    std::size_t end = 0;  // while wrapped: where the records before the wrap end
    bool wrapped = false; // the newest records start again at 0, before `head`
    uint32_t count = 0;
};

} // namespace orvdsc
