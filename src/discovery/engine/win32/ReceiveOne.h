#pragma once

// One non-blocking receive of the Windows channel, shared by its plain receive, its receive with
// the arrival interface and its batched intake. Only the channel's Windows files include this
// header.
#include <cstdint>

#include "discovery/engine/ChannelHandles.h"

namespace orvdsc {

struct BatchEntry;

// Takes the next queued datagram from the channel's socket (which the caller has made
// non-blocking) into the `capacity` bytes at `buffer` and describes it in `entry`. Returns 0 for
// a datagram taken off the queue, marked unusable when it is empty, longer than `capacity` or
// not from IPv4; RECEIVE_PENDING (ReceiveWait.h) when nothing is queued; 5 when the socket
// fails. With the provider's WSARecvMsg (looked up by ReportReceivingInterface) the entry names
// the arrival interface where the system tells it; otherwise its index is 0.
[[nodiscard]] int ReceiveOne(const ChannelHandles& handles, char* buffer, uint32_t capacity,
                             BatchEntry& entry);

} // namespace orvdsc
