#pragma once

// The handles of the interface watch on Windows: the event that the worker's wait includes, and
// the two registrations whose callbacks set it. Declared without windows.h, so that
// InterfaceWatch.h can embed them.
#include "discovery/engine/win32/ChangeNotification.h"
#include "discovery/engine/win32/WinsockHandles.h"

namespace orvdsc {

struct WatchHandles {
    UniqueWsaEvent event;
    ChangeNotification interfaces;
    ChangeNotification addresses;

    WatchHandles() = default;
    ~WatchHandles() { Reset(); }
    WatchHandles(const WatchHandles&) = delete;
    WatchHandles& operator=(const WatchHandles&) = delete;

    bool IsValid() const { return event.IsValid(); }
    void* Get() const { return event.Get(); }

    // Cancels both registrations before the event is closed: a callback may still be setting
    // the event until its cancel returns.
    void Reset() {
        interfaces.Cancel();
        addresses.Cancel();
        event.Reset();
    }
};

} // namespace orvdsc
