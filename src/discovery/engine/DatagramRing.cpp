/*
 * Queues datagrams first in, first out as variable-size records in one buffer, each a header with
 * its size and entry, the bytes and one spare byte, padded to 8. `head` is the oldest record and
 * `tail` the end of the newest. Unwrapped, the records lie in [head, tail); once one no longer
 * fits at the back, they continue from 0, so the older run lies in [head, end) and the newer in
 * [0, tail).
 */
#include "discovery/engine/DatagramRing.h"

#include <cstring>
#include <new>

namespace orvdsc {

std::size_t DatagramRing::RecordSize(uint32_t length) {
    const std::size_t raw = sizeof(Header) + length + 1;
    // This rounds up to a multiple of 8, so a raw size of 29 takes 32 and every header stays
    // aligned.
    return (raw + 7) & ~static_cast<std::size_t>(7);
}

bool DatagramRing::Allocate(std::size_t bytes) {
    Release();
    bytes &= ~static_cast<std::size_t>(7);
    storage.reset(static_cast<char*>(MemAlloc(bytes)));
    if (!storage) {
        return false;
    }
    capacity = bytes;
    Clear();
    return true;
}

void DatagramRing::Release() {
    storage.reset();
    capacity = 0;
    Clear();
}

void DatagramRing::Clear() {
    head = 0;
    tail = 0;
    end = 0;
    wrapped = false;
    count = 0;
}

uint32_t DatagramRing::RoomFor(uint32_t length) const {
    const std::size_t record = RecordSize(length);
    std::size_t fit = 0;
    if (wrapped) {
        fit = (head - tail) / record;
    } else {
        // Behind the newest record, then from the start up to the oldest one.
        fit = (capacity - tail) / record + head / record;
    }
    return fit > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(fit);
}

bool DatagramRing::Push(const BatchEntry& entry, const char* bytes) {
    // An unusable datagram keeps only its header, so its entry and its place in the order survive.
    const uint32_t length = entry.unusable ? 0 : entry.length;
    const std::size_t record = RecordSize(length);
    std::size_t at = 0;
    if (wrapped) {
        if (head - tail < record) {
            return false;
        }
        at = tail;
    } else if (capacity - tail >= record) {
        at = tail;
    } else if (head >= record) {
        // Start again at the front; the records before the wrap end at `tail`.
        end = tail;
        wrapped = true;
        at = 0;
    } else {
        return false;
    }
    // The stored length is the one kept, so Front hands out only the bytes written and Pop
    // advances by `size`.
    Header header{static_cast<uint32_t>(record), entry};
    header.entry.length = length;
    char* place = storage.get() + at;
    std::memcpy(place, &header, sizeof header);
    if (length > 0) {
        std::memcpy(place + sizeof header, bytes, length);
    }
    tail = at + record;
    ++count;
    return true;
}

BatchEntry* DatagramRing::Front(char*& bytes) {
    if (count == 0) {
        return nullptr;
    }
    char* place = storage.get() + head;
    bytes = place + sizeof(Header);
    return &reinterpret_cast<Header*>(place)->entry;
}

void DatagramRing::Pop() {
    if (count == 0) {
        return;
    }
    const Header* header = reinterpret_cast<const Header*>(storage.get() + head);
    head += header->size;
    // An empty ring starts again at 0, so the whole buffer is free in one run.
    if (--count == 0) {
        Clear();
        return;
    }
    // Once the older run is used up, reading moves to the front and the ring is unwrapped again.
    if (wrapped && head == end) {
        head = 0;
        wrapped = false;
    }
}

} // namespace orvdsc
