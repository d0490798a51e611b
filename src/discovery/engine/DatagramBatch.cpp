/*
 * Manages a batch's fixed slots: Allocate sizes the byte storage and the entry array together,
 * Clear resets the fill and take positions before each fill, and Take hands out filled slots in
 * arrival order.
 */
#include "discovery/engine/DatagramBatch.h"

#include <new>

namespace orvdsc {

bool DatagramBatch::Allocate(uint32_t count, uint32_t size) {
    Release();
    // A slot needs at least 2 bytes, one for data and one for the spare NUL.
    if (count == 0 || count > MAX_COUNT || size < 2) {
        return false;
    }
    storage.reset(static_cast<char*>(MemAlloc(static_cast<std::size_t>(count) * size)));
    entries.reset(static_cast<BatchEntry*>(MemAlloc(count * sizeof(BatchEntry))));
    if (!storage || !entries) {
        Release();
        return false;
    }
    for (uint32_t slot = 0; slot < count; ++slot) {
        new (entries.get() + slot) BatchEntry{};
    }
    capacity = count;
    slotSize = size;
    Clear();
    return true;
}

void DatagramBatch::Release() {
    storage.reset();
    entries.reset();
    capacity = 0;
    slotSize = 0;
    Clear();
}

void DatagramBatch::Clear() {
    filled = 0;
    taken = 0;
    watchReady = false;
    dropCountKnown = false;
}

bool DatagramBatch::Take(uint32_t& slot) {
    if (taken >= filled) {
        return false;
    }
    slot = taken++;
    return true;
}

} // namespace orvdsc
