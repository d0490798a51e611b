#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "discovery/device/OnLinkCheck.h"

namespace orvdsc {

// The interface addresses that the on-link check of every query needs, read from the system
// now and then rather than for each query. The list is read again when it is older than
// REFRESH_MILLISECONDS, so that changed addresses take effect, and when a query arrives on an
// interface that the list does not know, but then at most once per UNKNOWN_REFRESH_MILLISECONDS,
// so that a stream of such queries cannot keep the responder busy reading it.
class InterfaceCache {
  public:
    using Loader = std::function<int(std::vector<InterfaceAddress>&)>;
    static constexpr uint64_t REFRESH_MILLISECONDS = 10000;
    static constexpr uint64_t UNKNOWN_REFRESH_MILLISECONDS = 1000;

    // `loader` reads the list (ListInterfaceAddresses unless a test gives another).
    explicit InterfaceCache(Loader loader = {});

    // Reads the list now, at `nowMilliseconds` (a monotonic clock). Returns the loader's
    // status; on failure the previous list stays.
    [[nodiscard]] int Refresh(uint64_t nowMilliseconds);

    // IsOnLinkSource for `source` received on `interfaceIndex`, after reading the list again
    // when that is due.
    bool Allows(uint32_t source, uint32_t interfaceIndex, uint64_t nowMilliseconds);

    uint64_t RefreshCount() const { return refreshes; }

  private:
    bool Knows(uint32_t interfaceIndex) const;

    Loader load;
    std::vector<InterfaceAddress> addresses;
    bool loaded = false;
    uint64_t lastRefresh = 0;
    uint64_t refreshes = 0;
};

} // namespace orvdsc
