#include "discovery/engine/EndpointCounts.h"

#include <chrono>

namespace orvdsc {

namespace {

uint64_t Mix(uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdull;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ull;
    value ^= value >> 33;
    return value;
}

uint64_t FreshSeed(const void* owner) {
    // Not secret, only unknown in advance: the moment of construction and where the table lies.
    auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return Mix(now ^ Mix(reinterpret_cast<uintptr_t>(owner)));
}

} // namespace

std::size_t EndpointCounts::AddressHash::operator()(uint32_t address) const {
    return static_cast<std::size_t>(Mix(seed ^ address));
}

EndpointCounts::EndpointCounts() : perAddress(0, AddressHash{FreshSeed(this)}) {}

EndpointCounts::Room EndpointCounts::RoomFor(uint32_t address, uint32_t maxTotal,
                                             uint32_t maxPerAddress) const {
    if (total >= maxTotal) {
        return Room::TOTAL_FULL;
    }
    if (OfAddress(address) >= maxPerAddress) {
        return Room::ADDRESS_FULL;
    }
    return Room::FREE;
}

void EndpointCounts::Entered(uint32_t address) {
    ++total;
    ++perAddress[address];
}

void EndpointCounts::Left(uint32_t address) {
    auto found = perAddress.find(address);
    if (found == perAddress.end()) {
        return;
    }
    --total;
    // An address without endpoints leaves the map, so that it never holds more entries than
    // the table holds endpoints.
    if (--found->second == 0) {
        perAddress.erase(found);
    }
}

void EndpointCounts::Clear() {
    total = 0;
    perAddress.clear();
}

uint32_t EndpointCounts::OfAddress(uint32_t address) const {
    auto found = perAddress.find(address);
    return found != perAddress.end() ? found->second : 0;
}

} // namespace orvdsc
