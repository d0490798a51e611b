#pragma once

#include <cstdint>
#include <vector>

namespace orvdsc {

// The socket options of a configuration, split between the channel and the engine. The channel
// applies the options it knows when it opens ("bind:", "mcast:", "mc-ttl:", "sndbuf:", "rcvbuf:",
// "ipv6", "bind6:"; anything unknown makes the open fail with 8). The engine itself applies, once
// the channel is open and in list order:
//   "mcast-all:G"   join group G on every interface that queries go out of (NetInterface.h's
//                   ChooseQueryInterfaces), keep the joins up to date as interfaces come and go,
//                   and send each query to a multicast address out of each of those interfaces
//   "rcvbuf-try:N"  raise the receive buffer towards N bytes as far as the system allows (a
//                   privileged process gets N); never lowers it, never fails
// and it sends each query to a multicast address out of the interface of every "mcast:G,I".
struct EngineOptions {
    std::vector<const char*> channelOptions;    // NULL-terminated, for UdpChannel::Open
    std::vector<uint32_t> everyInterfaceGroups; // of "mcast-all:", network byte order
    std::vector<uint32_t> receiveBufferWishes;  // of "rcvbuf-try:", in list order
    std::vector<uint32_t> sendInterfaces;       // I of "mcast:G,I", network byte order

    // True when queries to a multicast address go out interface by interface.
    bool QueriesPerInterface() const {
        return !everyInterfaceGroups.empty() || !sendInterfaces.empty();
    }
};

// Splits `options` (NULL-terminated) into `split`. The channel's options are passed on as they
// are, unknown ones included. Returns 0, or 7 when memory ran out.
[[nodiscard]] int SplitEngineOptions(const char* const* options, EngineOptions& split);

} // namespace orvdsc
