#pragma once

#include <cstdint>

#include "discovery/engine/ChannelHandles.h"

namespace orvdsc {
class DatagramBatch;
class InterfaceWatch;
} // namespace orvdsc

namespace orvdsc {

// A datagram as received, with the interface it arrived on.
struct ReceivedDatagram {
    uint32_t length = 0;
    uint32_t source = 0;         // network order
    uint16_t sourcePort = 0;     // host order
    uint32_t interfaceIndex = 0; // 0: the system did not tell
};

// The engine's one IPv4 UDP socket with a wakeable wait: a waiting Receive ends at the first of
// a datagram, the stop signal (Wake) or the time-out. The stop signal, once set, stays set until
// Close. Open and Close run on the controlling thread, Receive and SendTo on the worker; Wake may
// be called from any thread while Receive runs. The destructor closes an open channel.
class UdpChannel {
  public:
    UdpChannel() = default;
    ~UdpChannel();
    UdpChannel(const UdpChannel&) = delete;
    UdpChannel& operator=(const UdpChannel&) = delete;

    // Binds to `port` (0: the system chooses and the chosen port is written back) on any address
    // or on the address of the last "bind:" option, then applies the options in list order:
    //   "bind:A"           the local address (applied before the bind)
    //   "mcast:G[,I]"      join group G on interface I (any interface without ",I")
    //   "mc-ttl:N"         multicast hop limit         "sndbuf:N" / "rcvbuf:N"  buffer sizes
    //   "ipv6", "bind6:…"  accepted and ignored
    // Numbers are read as strtoul with base 0. Returns 0; 5 when the bind or the port query
    // fails or a buffer size is refused; the mapped error number when a join or the hop limit is
    // refused; 7 when the stop signal cannot be made or memory runs out; 8 for any other option.
    // On failure nothing stays open.
    [[nodiscard]] int Open(uint16_t& port, const char* const* options);

    // Receives one datagram of at most `length` bytes into `buffer`. Returns 0 (length, address
    // in network order and port in host order set), 2 (stopped, or the wait failed), 3 (no
    // datagram within timeoutSeconds) or 5 (socket error, empty datagram, a datagram longer than
    // `length`, which is dropped, or a sender that is not IPv4). A datagram already queued is
    // returned before a set stop signal is noticed.
    [[nodiscard]] int Receive(void* buffer, uint32_t& length, uint32_t& address, uint16_t& port,
                              uint32_t timeoutSeconds);

    // Asks the socket to tell, with each datagram, the interface it arrived on. Returns 0, or 5
    // when the socket refuses.
    [[nodiscard]] int ReportReceivingInterface();

    // Receive with the datagram's receiving interface: the same statuses, the same wait on the
    // stop signal, longer datagrams dropped. Reading the interface needs
    // ReportReceivingInterface first; without it the index is 0.
    [[nodiscard]] int ReceiveWithInterface(void* buffer, uint32_t capacity,
                                           ReceivedDatagram& datagram, uint32_t timeoutSeconds);

    // True when the latest Receive returned 5 for one unusable datagram (empty, too long, or
    // not from IPv4) that it has dropped, rather than for a failure of the socket itself. The
    // worker pauses only for the latter: any sender could otherwise stall discovery for half a
    // second with every empty datagram it sends.
    bool DroppedDatagram() const { return droppedDatagram; }

    // Sends `length` bytes to address (network order) and port (host order); 0 when all of them
    // were sent, else 5.
    [[nodiscard]] int SendTo(const void* bytes, uint32_t length, uint32_t address, uint16_t port);

    // The engine's batched intake. Fetches as many queued datagrams as `batch` may take
    // (FillLimit) in one go (one system call where the system has one for several), each with
    // its arrival interface and the system's count of dropped datagrams (after
    // ReportArrivalAndOverflow, where the system tells them). Waits like Receive when none is
    // queued: returns 0 (batch.filled > 0), 2, 3 or 5 as Receive does; datagrams already queued are
    // fetched before a set stop signal is noticed. Unusable datagrams (empty, longer than a slot's
    // SlotSize() - 1 bytes, not from IPv4) are fetched and marked, not handed on. When `watch` is
    // open and gives notice during the wait, returns 0 with nothing fetched and batch.watchReady
    // set. With a time-out of 0 it does not wait: it fetches what is queued, or returns 3 (or 2,
    // where a set stop signal is looked at) when nothing is.
    [[nodiscard]] int ReceiveBatch(DatagramBatch& batch, uint32_t timeoutSeconds,
                                   InterfaceWatch* watch);

    // Asks the socket to tell, with each datagram that ReceiveBatch fetches, the interface it
    // arrived on and how many datagrams the socket has dropped because its receive buffer was
    // full. 0, or 5 when the system cannot tell both; what it can tell it tells all the same
    // (Windows Sockets: the interface, where the provider has WSARecvMsg, but no drop count).
    [[nodiscard]] int ReportArrivalAndOverflow();

    // Raises the receive buffer towards `bytes`, as far as the system lets this process (a
    // privileged one past the system's usual maximum). Never lowers it and never fails. Returns
    // the size the system reports afterwards (Linux counts its bookkeeping in, reporting about
    // twice the size asked for), 0 when it cannot tell.
    uint32_t RequestReceiveBuffer(uint32_t bytes);
    // The receive buffer's size as the system reports it, 0 when it cannot tell.
    uint32_t ReceiveBufferSize() const;
    // The count of datagrams the socket has dropped since it was opened because its receive
    // buffer was full (it wraps at 2^32), read now; false where the system cannot tell. The
    // notes of ReceiveBatch tell the same count, but only with datagrams that arrive after a
    // drop, so the end of a burst is read here.
    [[nodiscard]] bool DropCount(uint32_t& dropped) const;

    // Joins (leaves) multicast `group` on one interface, given by its index and its IPv4 address
    // (Linux goes by the index, Windows by the address). Returns 0 or the mapped error.
    [[nodiscard]] int JoinGroupOn(uint32_t group, uint32_t interfaceIndex,
                                  uint32_t interfaceAddress);
    [[nodiscard]] int LeaveGroupOn(uint32_t group, uint32_t interfaceIndex,
                                   uint32_t interfaceAddress);

    // SendTo out of one interface (for a multicast destination; by index when it is not 0, else
    // by the interface that has `interfaceAddress`). 0 when all bytes were sent, else 5.
    [[nodiscard]] int SendToVia(const void* bytes, uint32_t length, uint32_t address, uint16_t port,
                                uint32_t interfaceIndex, uint32_t interfaceAddress);

    // Sets the stop signal: a waiting Receive returns 2 at once, and so does every later one
    // that finds nothing queued.
    void Wake();

    // Closes the socket and the stop signal.
    void Close();

    bool IsOpen() const { return handles.socket.IsValid(); }

    // The socket itself (a descriptor on POSIX, a SOCKET on Windows), for measurements that
    // compare the channel with bare socket calls. The channel keeps ownership.
    auto NativeSocket() const { return handles.socket.Get(); }

  private:
    ChannelHandles handles; // the socket and the stop signal, in the platform's types
    bool droppedDatagram = false;
};

} // namespace orvdsc
