#pragma once

// The arrival interface among the control messages that WSARecvMsg returns with a datagram.
#include <cstddef>
#include <cstdint>

namespace orvdsc {

// The interface index that the IP_PKTINFO message among the `length` bytes of control messages
// at `control` names; 0 when there is none. Every message's length is checked against the bytes
// that are there before anything of it is read, and the walk stops at the first one that does
// not fit, so a malformed block yields 0 rather than a read past its end or an endless loop.
uint32_t ArrivalInterface(const char* control, std::size_t length);

} // namespace orvdsc
