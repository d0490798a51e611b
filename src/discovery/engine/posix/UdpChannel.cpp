// The POSIX side of the engine's channel: a UDP socket plus an eventfd as the stop signal, both
// waited on with one poll().
#include "discovery/engine/UdpChannel.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "discovery/engine/SocketOption.h"
#include "discovery/engine/SocketUtil.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

// Returns setsockopt's own result, 0 or -1, and leaves errno for the caller to map.
int SetIntOption(int socketHandle, int level, int name, uint32_t value) {
    int number = static_cast<int>(value);
    return setsockopt(socketHandle, level, name, &number, sizeof number);
}

int ApplyOption(int socketHandle, const SocketOption& option) {
    switch (option.kind) {
    // A bind address is applied before bind in BindAndConfigure, and ignored kinds have nothing to
    // set.
    case SocketOption::BIND:
    case SocketOption::IGNORED:
        return ST_OK;
    case SocketOption::MCAST: {
        ip_mreq request{};
        request.imr_multiaddr.s_addr = option.address;
        // An interfaceAddress of 0 leaves the choice of interface to the system.
        request.imr_interface.s_addr = option.interfaceAddress;
        if (setsockopt(socketHandle, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) !=
            0) {
            return StatusFromErrno(errno);
        }
        return ST_OK;
    }
    case SocketOption::MC_TTL:
        // A refused join or hop limit gives the mapped errno status; a refused buffer size gives
        // ST_SYSTEM.
        if (SetIntOption(socketHandle, IPPROTO_IP, IP_MULTICAST_TTL, option.number) != 0) {
            return StatusFromErrno(errno);
        }
        return ST_OK;
    case SocketOption::SNDBUF:
        return SetIntOption(socketHandle, SOL_SOCKET, SO_SNDBUF, option.number) == 0 ? ST_OK
                                                                                     : ST_SYSTEM;
    case SocketOption::RCVBUF:
        return SetIntOption(socketHandle, SOL_SOCKET, SO_RCVBUF, option.number) == 0 ? ST_OK
                                                                                     : ST_SYSTEM;
    }
    // Reached only for a kind value outside the enum.
    return ST_BAD_ARG;
}

// The bound socket with its options applied, or a status. Closes nothing: the caller does.
int BindAndConfigure(int socketHandle, uint16_t& port, const char* const* options) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    // Each bind option overwrites the address, so with "bind:A" then "bind:B" the socket binds to
    // B. Decode failures are skipped here and reported by the second pass.
    for (const char* const* option = options; *option != nullptr; ++option) {
        SocketOption decoded;
        if (DecodeSocketOption(*option, decoded) == ST_OK && decoded.kind == SocketOption::BIND) {
            local.sin_addr.s_addr = decoded.address;
        }
    }
    int one = 1;
    // Both results are ignored, so a refusal of either does not stop the bind.
    setsockopt(socketHandle, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    setsockopt(socketHandle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(socketHandle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return ST_SYSTEM;
    }
    // Port 0 lets the system choose; the chosen port is read back and written to the caller in
    // host order.
    if (port == 0) {
        sockaddr_in bound{};
        socklen_t size = sizeof bound;
        if (getsockname(socketHandle, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
            return ST_SYSTEM;
        }
        port = ntohs(bound.sin_port);
    }
    // Options apply in list order and the first failure returns at once. Options applied before it
    // are not undone, since the caller then closes the socket.
    for (const char* const* option = options; *option != nullptr; ++option) {
        SocketOption decoded;
        int status = DecodeSocketOption(*option, decoded);
        if (status == ST_OK) {
            status = ApplyOption(socketHandle, decoded);
        }
        if (status != ST_OK) {
            return status;
        }
    }
    return ST_OK;
}

} // namespace

UdpChannel::~UdpChannel() {
    if (IsOpen()) {
        Close();
    }
}

int UdpChannel::Open(uint16_t& port, const char* const* options) {
    // The stop signal is made first; it is nonblocking, so Wake's write cannot block.
    UniqueFd stop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stop.IsValid()) {
        return ST_NO_MEMORY;
    }
    UniqueFd socketFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // A socket that cannot be made reports ST_SYSTEM, like a failed bind.
    int status = !socketFd.IsValid() ? ST_SYSTEM : BindAndConfigure(socketFd.Get(), port, options);
    if (status != ST_OK) {
        // Both holders close what was made.
        return status;
    }
    // The handles take ownership only after everything succeeded, so a failed Open leaves them as
    // they were.
    handles.socket = std::move(socketFd);
    handles.stop = std::move(stop);
    return ST_OK;
}

int UdpChannel::Receive(void* buffer, uint32_t& length, uint32_t& address, uint16_t& port,
                        uint32_t timeoutSeconds) {
    // One receive loop serves both forms; without ReportReceivingInterface the socket simply
    // tells no interface, which this form does not ask for.
    ReceivedDatagram datagram;
    int status = ReceiveWithInterface(buffer, length, datagram, timeoutSeconds);
    // The outputs are written only on success; other statuses leave them untouched.
    if (status == ST_OK) {
        length = datagram.length;
        address = datagram.source;
        port = datagram.sourcePort;
    }
    return status;
}

int UdpChannel::SendTo(const void* bytes, uint32_t length, uint32_t address, uint16_t port) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(port);
    // MSG_NOSIGNAL turns a would-be SIGPIPE into an error return.
    ssize_t sent = sendto(handles.socket.Get(), bytes, length, MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&target), sizeof target);
    // A partial send counts as a failure, as does any error.
    return sent >= 0 && static_cast<uint64_t>(sent) == length ? ST_OK : ST_SYSTEM;
}

void UdpChannel::Wake() {
    // The counter only grows; it is never read, so once set the signal stays set.
    uint64_t one = 1;
    // Writing 1 adds to the eventfd counter, and a nonzero counter makes it readable for the poll
    // that waits with the socket.
    ssize_t written = write(handles.stop.Get(), &one, sizeof one);
    static_cast<void>(written);
}

void UdpChannel::Close() {
    // Reset on an empty holder does nothing, so Close on a closed channel has no effect; the
    // destructor checks only the socket.
    handles.socket.Reset();
    handles.stop.Reset();
}

} // namespace orvdsc
