#pragma once

#include <cstdint>

#include "discovery/engine/UdpChannel.h"

namespace orvdsc {

// A datagram as received, with the interface it arrived on.
struct ReceivedDatagram {
    uint32_t length = 0;
    uint32_t source = 0;         // network order
    uint16_t sourcePort = 0;     // host order
    uint32_t interfaceIndex = 0; // 0: the system did not tell
};

// Asks the socket of the open `channel` to tell, with each datagram, the interface it arrived
// on. Returns 0, or 5 when the socket refuses.
int ReportReceivingInterface(UdpChannel& channel);

// Receives one datagram of at most `capacity` bytes on `channel`, like UdpChannel::Receive
// (same statuses, same wait on the stop signal, longer datagrams dropped), and tells its
// receiving interface.
int ReceiveWithInterface(UdpChannel& channel, void* buffer, uint32_t capacity,
                         ReceivedDatagram& datagram, uint32_t timeoutSeconds);

} // namespace orvdsc
