// The Windows side of the interface watch: NotifyIpInterfaceChange and
// NotifyUnicastIpAddressChange for IPv4, whose callbacks set one manual-reset event that the
// worker's wait includes. As on Linux the notices are not read: any of them makes the engine
// list the adapters again. The address registration asks for the system's initial notice, so
// the first wait after opening ends at once and the adapters are listed once more, which is
// cheap and shows that the notices reach the wait.
//
// A registration counts only with the handle the system gives for it. Wine (8.0) reports
// success for both with no handle, never calls back for interfaces, and for addresses only
// gives the initial notice: a watch open there would keep the engine from listing the adapters
// at each query round and miss every later change. Such a system gives no notices, so the
// watch does not open there.
#include "discovery/engine/InterfaceWatch.h"

#include <winsock2.h>

namespace orvdsc {

bool InterfaceWatch::Open() {
    handle.Reset();
    // Made before the registrations: a callback may run before they return.
    handle.event.Reset(WSACreateEvent());
    if (!handle.event.IsValid()) {
        return false;
    }
    if (!handle.interfaces.SignalInterfaceChanges(handle.event.Get()) ||
        !handle.addresses.SignalAddressChanges(handle.event.Get())) {
        handle.Reset(); // cancels the registration that stood, then closes the event
        return false;
    }
    return true;
}

bool InterfaceWatch::TakeChanges() {
    if (!handle.IsValid()) {
        return false;
    }
    // Reset only when set; a notice that comes after the reset sets the event again, and the
    // listing that follows this call sees the change of any notice that came before it.
    const WSAEVENT event = handle.event.Get();
    if (WSAWaitForMultipleEvents(1, &event, FALSE, 0, FALSE) != WSA_WAIT_EVENT_0) {
        return false;
    }
    WSAResetEvent(event);
    return true;
}

} // namespace orvdsc
