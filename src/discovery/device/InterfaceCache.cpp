/*
 * Keeps the last interface list that loaded and the time of the last attempt, and reloads from
 * Allows when the list is stale or lacks the receiving interface.
 */
#include "discovery/device/InterfaceCache.h"

#include <utility>

#include "discovery/device/InterfaceList.h"
#include "text/Status.h"

namespace orvdsc {

InterfaceCache::InterfaceCache(Loader loader)
    : load(loader ? std::move(loader) : Loader(ListInterfaceAddresses)) {}

int InterfaceCache::Refresh(uint64_t nowMilliseconds) {
    ++refreshes;
    // Set before loading, so a failing loader is also retried only after the intervals.
    lastRefresh = nowMilliseconds;
    std::vector<InterfaceAddress> fresh;
    int status = load(fresh);
    if (status == ST_OK) {
        addresses = std::move(fresh);
        loaded = true;
    }
    return status;
}

bool InterfaceCache::Allows(uint32_t source, uint32_t interfaceIndex, uint64_t nowMilliseconds) {
    // A clock reading earlier than the last refresh counts as age 0 instead of wrapping.
    const uint64_t age = nowMilliseconds >= lastRefresh ? nowMilliseconds - lastRefresh : 0;
    if (!loaded || age >= REFRESH_MILLISECONDS || !Knows(interfaceIndex)) {
        // The first call always loads; later reloads wait at least UNKNOWN_REFRESH_MILLISECONDS
        // since the last attempt, so an unknown index at age 400 ms loads nothing.
        if (refreshes == 0 || age >= UNKNOWN_REFRESH_MILLISECONDS) {
            // On failure the last list stays, and with none yet nothing counts as on the link.
            (void)Refresh(nowMilliseconds);
        }
    }
    return IsOnLinkSource(source, interfaceIndex, addresses);
}

bool InterfaceCache::Knows(uint32_t interfaceIndex) const {
    for (const InterfaceAddress& entry : addresses) {
        if (entry.index == interfaceIndex) {
            return true;
        }
    }
    return false;
}

} // namespace orvdsc
