#include "discovery/engine/AnswerCache.h"

#include <cstring>

#include "text/Memory.h"

namespace orvdsc {

namespace {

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
    std::memcpy(&tail, bytes + offset, length - offset);
    return Mix(hash ^ tail);
}

Endpoint* AnswerCache::Find(uint32_t address, const char* bytes, uint32_t length,
                            uint64_t hash) const {
    auto found = entries.find(hash);
    if (found == entries.end()) {
        return nullptr;
    }
    Endpoint* endpoint = found->second;
    if (endpoint->address == address && endpoint->answerLength == length &&
        std::memcmp(endpoint->answerCopy, bytes, length) == 0) {
        return endpoint;
    }
    return nullptr;
}

void AnswerCache::Remember(Endpoint* endpoint, char* bytes, uint32_t length, uint64_t hash) {
    Forget(endpoint);
    MemFree(endpoint->answerCopy);
    endpoint->answerCopy = bytes;
    endpoint->answerLength = length;
    if (bytes == nullptr) {
        return;
    }
    auto [slot, added] = entries.try_emplace(hash, endpoint);
    if (!added) {
        // Two answers with one hash: the newer one is remembered, the other is parsed again.
        slot->second->answerCached = false;
        slot->second = endpoint;
    }
    endpoint->answerHash = hash;
    endpoint->answerCached = true;
}

void AnswerCache::Forget(Endpoint* endpoint) {
    if (endpoint->answerCached) {
        entries.erase(endpoint->answerHash);
        endpoint->answerCached = false;
    }
}

void AnswerCache::Clear() {
    entries.clear();
}

} // namespace orvdsc
