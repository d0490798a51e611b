#pragma once

// One registration for the system's notices of IPv4 interface or address changes, whose
// callback (on a system thread) sets an event. Declared without windows.h, like the holders in
// WinsockHandles.h: a HANDLE and a WSAEVENT are both void*.
namespace orvdsc {

class ChangeNotification {
  public:
    ChangeNotification() = default;
    ~ChangeNotification() { Cancel(); }
    ChangeNotification(const ChangeNotification&) = delete;
    ChangeNotification& operator=(const ChangeNotification&) = delete;

    // Registers for changes of IPv4 interfaces (NotifyIpInterfaceChange): each sets `event`.
    // False when the system refuses; a registration held before is cancelled first.
    [[nodiscard]] bool SignalInterfaceChanges(void* event);
    // Registers for changes of IPv4 unicast addresses (NotifyUnicastIpAddressChange), with the
    // system's initial notice, which sets `event` once as soon as the registration stands.
    [[nodiscard]] bool SignalAddressChanges(void* event);

    // Ends the registration (CancelMibChangeNotify2). The system returns from the cancel only
    // once no callback of it runs any more, so the event may be closed afterwards, not before.
    void Cancel();
    bool IsRegistered() const { return registered; }

  private:
    void Adopt(void* registration);

    // The system's handle. Wine reports success with no handle at all, so whether there is a
    // registration to cancel is kept apart from the handle's value.
    void* handle = nullptr;
    bool registered = false;
};

} // namespace orvdsc
