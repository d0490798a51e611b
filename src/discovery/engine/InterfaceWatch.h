#pragma once

// The handle of the watch in the platform's type: a netlink socket on Linux; on Windows an event
// with the two registrations that set it.
#if defined(_WIN32)
#include "discovery/engine/win32/WatchHandles.h"
#else
#include "discovery/engine/posix/UniqueFd.h"
#endif

namespace orvdsc {

#if defined(_WIN32)
namespace test {
class InterfaceWatchTestPeer;
} // namespace test
using WatchHandle = WatchHandles;
#else
using WatchHandle = UniqueFd;
#endif

// The system's notices of network interfaces that come, go, or change their state or address.
// The worker waits for them together with its datagrams (UdpChannel::ReceiveBatch) and lists
// the interfaces again when one came. Where the system gives no such notices the watch does not
// open, and the engine lists the interfaces again at every query round instead.
class InterfaceWatch {
  public:
    InterfaceWatch() = default;
    InterfaceWatch(const InterfaceWatch&) = delete;
    InterfaceWatch& operator=(const InterfaceWatch&) = delete;

    // Subscribes to the notices; false when the system has none to give or refuses.
    [[nodiscard]] bool Open();
    bool IsOpen() const { return handle.IsValid(); }
    // Reads every notice that is pending, without waiting; true when any came, or when some
    // were lost, since the last call.
    bool TakeChanges();
    void Close() { handle.Reset(); }

  private:
    friend class UdpChannel; // waits on the handle together with the socket
#if defined(_WIN32)
    // Opens the event without registrations and sets it, since a system may give no notices
    // (Wine), and checks that an open watch holds both registrations.
    friend class test::InterfaceWatchTestPeer;
#endif
    WatchHandle handle;
};

} // namespace orvdsc
