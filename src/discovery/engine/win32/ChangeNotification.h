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
    // False when the system refuses, or reports success without giving a handle (Wine does,
    // and never calls back): a registration that cannot be named brings no notices. A
    // registration held before is cancelled first.
    [[nodiscard]] bool SignalInterfaceChanges(void* event);
    // Registers for changes of IPv4 unicast addresses (NotifyUnicastIpAddressChange), with the
    // system's initial notice, which sets `event` once as soon as the registration stands.
    // False as above; a system that refuses may still have given the initial notice.
    [[nodiscard]] bool SignalAddressChanges(void* event);

    // Ends the registration (CancelMibChangeNotify2). The system returns from the cancel only
    // once no callback of it runs any more, so the event may be closed afterwards, not before.
    void Cancel();
    bool IsRegistered() const { return handle != nullptr; }

  private:
    // Takes a handle that the system gave with its success; false for none.
    [[nodiscard]] bool Adopt(void* registration);

    // The system's handle of the registration; none while there is no registration.
    void* handle = nullptr;
};

} // namespace orvdsc
