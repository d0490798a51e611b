/*
 * Maps a sender address and answer bytes to the endpoint whose latest answer they are, in an
 * open-addressing table with linear probing. Remember replaces an endpoint's stored copy and
 * enters it again, Forget removes it by backward-shift deletion, and Grow doubles the table and
 * re-inserts each endpoint from the hash, copy and length kept in its engine state. The slot count
 * is 256 times a power of two, so masking with size minus one gives the home slot, and the table
 * stays at most half full, so every probe run ends at a free slot.
 */
#include "discovery/engine/AnswerCache.h"

#include <cstring>

#include "text/Memory.h"

namespace orvdsc {

namespace {

constexpr std::size_t INITIAL_SLOTS = 256;

uint64_t Mix(uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdull;
    value ^= value >> 33;
    return value;
}

} // namespace

uint64_t AnswerCache::Hash(uint32_t address, const char* bytes, uint32_t length) {
    // Eight bytes at a time; only equality of whole answers matters, not the spread of bits.
    uint64_t hash = Mix(address ^ (static_cast<uint64_t>(length) << 32));
    uint32_t offset = 0;
    for (; offset + 8 <= length; offset += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + offset, sizeof word);
        hash = Mix(hash ^ word) + offset;
    }
    uint64_t tail = 0;
    // The last 0 to 7 bytes go zero-padded into one word; with length 13 the loop takes bytes 0 to
    // 7 and this copies 5.
    std::memcpy(&tail, bytes + offset, length - offset);
    return Mix(hash ^ tail);
}

Endpoint* AnswerCache::Find(uint32_t address, const char* bytes, uint32_t length,
                            uint64_t hash) const {
    // There is no table yet: nothing was remembered since construction or Clear.
    if (slots.empty()) {
        return nullptr;
    }
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.endpoint == nullptr) {
            return nullptr;
        }
        if (slot.hash == hash && slot.address == address && slot.length == length &&
            std::memcmp(slot.bytes, bytes, length) == 0) {
            return slot.endpoint;
        }
    }
}

void AnswerCache::Remember(Endpoint* endpoint, char* bytes, uint32_t length, uint64_t hash) {
    // Forgetting first keeps the old slot from pointing at the copy that is freed next.
    Forget(endpoint);
    EndpointEngineState& state = endpoint->EngineState({});
    MemFree(state.answerCopy);
    state.answerCopy = bytes;
    state.answerLength = length;
    state.answerHash = hash;
    // A NULL copy only clears the endpoint's answer and is not entered.
    if (bytes == nullptr) {
        return;
    }
    // At most half full, so that probe runs stay short.
    if ((entries + 1) * 2 > slots.size()) {
        Grow();
    }
    Insert(endpoint);
}

void AnswerCache::Insert(Endpoint* endpoint) {
    EndpointEngineState& state = endpoint->EngineState({});
    const std::size_t mask = slots.size() - 1;
    std::size_t i = state.answerHash & mask;
    while (slots[i].endpoint != nullptr) {
        i = (i + 1) & mask;
    }
    slots[i] =
        Slot{state.answerHash, endpoint, state.answerCopy, endpoint->address, state.answerLength};
    state.answerCached = true;
    ++entries;
}

void AnswerCache::Forget(Endpoint* endpoint) {
    EndpointEngineState& state = endpoint->EngineState({});
    if (!state.answerCached) {
        return;
    }
    state.answerCached = false;
    --entries;
    const std::size_t mask = slots.size() - 1;
    std::size_t hole = state.answerHash & mask;
    while (slots[hole].endpoint != endpoint) {
        hole = (hole + 1) & mask;
    }
    // Backward-shift deletion: every later slot of the run that may live in the hole moves
    // into it, so that no probe run is cut short and no tombstones pile up.
    for (std::size_t next = (hole + 1) & mask; slots[next].endpoint != nullptr;
         next = (next + 1) & mask) {
        std::size_t home = slots[next].hash & mask;
        // The entry at `next` may fill the hole only when its home slot lies cyclically outside
        // (hole, next]; with hole 3 and next 5, home 2 moves and home 4 stays.
        bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable) {
            slots[hole] = slots[next];
            hole = next;
        }
    }
    slots[hole] = Slot{};
}

void AnswerCache::Clear() {
    slots.clear();
    entries = 0;
}

void AnswerCache::Grow() {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? INITIAL_SLOTS : old.size() * 2, Slot{});
    entries = 0;
    for (const Slot& slot : old) {
        if (slot.endpoint != nullptr) {
            Insert(slot.endpoint);
        }
    }
}

} // namespace orvdsc
