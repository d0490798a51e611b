#include "discovery/engine/win32/ChangeNotification.h"

#include <winsock2.h>
#include <ws2ipdef.h>
// iphlpapi.h, which brings netioapi.h, needs the socket headers first.
#include <iphlpapi.h>

namespace orvdsc {

namespace {

// The callbacks only set the event: the worker lists the interfaces again itself, so nothing of
// the row is read, and several callbacks may run at once without harm.
void WINAPI SetOnInterfaceChange(void* event, MIB_IPINTERFACE_ROW*, MIB_NOTIFICATION_TYPE) {
    WSASetEvent(static_cast<WSAEVENT>(event));
}

void WINAPI SetOnAddressChange(void* event, MIB_UNICASTIPADDRESS_ROW*, MIB_NOTIFICATION_TYPE) {
    WSASetEvent(static_cast<WSAEVENT>(event));
}

} // namespace

bool ChangeNotification::SignalInterfaceChanges(void* event) {
    Cancel();
    HANDLE registration = nullptr;
    if (NotifyIpInterfaceChange(AF_INET, SetOnInterfaceChange, event, FALSE, &registration) !=
        NO_ERROR) {
        return false;
    }
    return Adopt(registration);
}

bool ChangeNotification::SignalAddressChanges(void* event) {
    Cancel();
    HANDLE registration = nullptr;
    if (NotifyUnicastIpAddressChange(AF_INET, SetOnAddressChange, event, TRUE, &registration) !=
        NO_ERROR) {
        return false;
    }
    return Adopt(registration);
}

bool ChangeNotification::Adopt(void* registration) {
    // Without a handle there is nothing to cancel, and such a system (Wine) does not call back
    // after the initial notice either.
    handle = registration;
    return handle != nullptr;
}

void ChangeNotification::Cancel() {
    if (handle != nullptr) {
        CancelMibChangeNotify2(handle);
        handle = nullptr;
    }
}

} // namespace orvdsc
