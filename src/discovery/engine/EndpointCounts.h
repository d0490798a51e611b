#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace orvdsc {

// How many endpoints the table holds, in all and per source address, so that a new endpoint can
// be judged against the caps in constant time instead of by a walk of the table. Not
// thread-safe: the Discoverer guards it with its table lock.
class EndpointCounts {
  public:
    enum class Room { FREE, TOTAL_FULL, ADDRESS_FULL };

    EndpointCounts();

    // Whether one more endpoint of `address` fits under both caps; the total cap is judged
    // first.
    Room RoomFor(uint32_t address, uint32_t maxTotal, uint32_t maxPerAddress) const;

    // An endpoint of `address` entered the table, or left it.
    void Entered(uint32_t address);
    void Left(uint32_t address);
    // The table was emptied without a Left for each endpoint.
    void Clear();

    uint32_t Total() const { return total; }
    uint32_t OfAddress(uint32_t address) const;
    // Addresses with at least one endpoint; the map holds no others.
    std::size_t Addresses() const { return perAddress.size(); }

  private:
    // Source addresses are chosen by whoever sends, so the hash is seeded per table: a sender
    // cannot pick addresses that share one hash bucket in advance.
    struct AddressHash {
        uint64_t seed;
        std::size_t operator()(uint32_t address) const;
    };

    uint32_t total = 0;
    std::unordered_map<uint32_t, uint32_t, AddressHash> perAddress;
};

} // namespace orvdsc
