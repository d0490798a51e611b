// The POSIX side of the batched intake: recvmmsg fetches every queued datagram up to the batch's
// room in one call, each with its sender, its arrival interface (IP_PKTINFO) and the socket's
// count of dropped datagrams (SO_RXQ_OVFL); the wait is the poll of Receive, with the interface
// watch as a third source.
#include "discovery/engine/UdpChannel.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "discovery/engine/DatagramBatch.h"
#include "discovery/engine/InterfaceWatch.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

// Room for the two notes a datagram may carry: its arrival interface and the drop count.
constexpr std::size_t CONTROL_SIZE = CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(uint32_t));

struct Scratch {
    mmsghdr messages[DatagramBatch::MAX_COUNT];
    iovec parts[DatagramBatch::MAX_COUNT];
    sockaddr_in senders[DatagramBatch::MAX_COUNT];
    alignas(cmsghdr) char control[DatagramBatch::MAX_COUNT][CONTROL_SIZE];
};

void Prepare(Scratch& scratch, DatagramBatch& batch, uint32_t receiveLength) {
    for (uint32_t slot = 0; slot < batch.FillLimit(); ++slot) {
        scratch.senders[slot] = sockaddr_in{};
        scratch.parts[slot] = iovec{batch.Bytes(slot), receiveLength};
        msghdr& header = scratch.messages[slot].msg_hdr;
        header = msghdr{};
        header.msg_name = &scratch.senders[slot];
        header.msg_namelen = sizeof scratch.senders[slot];
        header.msg_iov = &scratch.parts[slot];
        header.msg_iovlen = 1;
        header.msg_control = scratch.control[slot];
        header.msg_controllen = CONTROL_SIZE;
        scratch.messages[slot].msg_len = 0;
    }
}

void ReadNotes(msghdr& header, BatchEntry& entry, DatagramBatch& batch) {
    for (cmsghdr* note = CMSG_FIRSTHDR(&header); note != nullptr;
         note = CMSG_NXTHDR(&header, note)) {
        if (note->cmsg_level == IPPROTO_IP && note->cmsg_type == IP_PKTINFO &&
            note->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(note), sizeof info);
            entry.interfaceIndex =
                info.ipi_ifindex > 0 ? static_cast<uint32_t>(info.ipi_ifindex) : 0;
        } else if (note->cmsg_level == SOL_SOCKET && note->cmsg_type == SO_RXQ_OVFL &&
                   note->cmsg_len >= CMSG_LEN(sizeof(uint32_t))) {
            uint32_t dropped = 0;
            std::memcpy(&dropped, CMSG_DATA(note), sizeof dropped);
            // The count only grows (until it wraps); the latest datagram carries the highest.
            batch.dropCount = dropped;
            batch.dropCountKnown = true;
        }
    }
}

// Describes the `received` datagrams that recvmmsg left in the scratch slots as the batch's
// entries; a datagram that is empty, longer than `receiveLength` or not from IPv4 is marked
// unusable rather than handed on.
void FillEntries(Scratch& scratch, DatagramBatch& batch, int received, uint32_t receiveLength) {
    for (int slot = 0; slot < received; ++slot) {
        msghdr& header = scratch.messages[slot].msg_hdr;
        const sockaddr_in& sender = scratch.senders[slot];
        BatchEntry& entry = batch.Entry(static_cast<uint32_t>(slot));
        entry = BatchEntry{};
        entry.length = scratch.messages[slot].msg_len;
        entry.source = sender.sin_addr.s_addr;
        entry.sourcePort = ntohs(sender.sin_port);
        entry.unusable = entry.length == 0 || entry.length > receiveLength ||
                         (header.msg_flags & MSG_TRUNC) != 0 ||
                         header.msg_namelen < sizeof sender || sender.sin_family != AF_INET;
        ReadNotes(header, entry, batch);
    }
    batch.filled = static_cast<uint32_t>(received);
}

} // namespace

int UdpChannel::ReceiveBatch(DatagramBatch& batch, uint32_t timeoutSeconds, InterfaceWatch* watch) {
    batch.Clear();
    if (batch.Capacity() == 0) {
        return ST_SYSTEM;
    }
    uint32_t milliseconds = timeoutSeconds * 1000u;
    int pollTimeout = milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
    const uint32_t receiveLength = batch.SlotSize() - 1;
    const bool watching = watch != nullptr && watch->IsOpen();
    Scratch scratch;
    for (;;) {
        Prepare(scratch, batch, receiveLength);
        // MSG_TRUNC makes each length the datagram's real one, so a longer datagram is seen and
        // dropped instead of being handed on cut short.
        int received = recvmmsg(handles.socket.Get(), scratch.messages, batch.FillLimit(),
                                MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (received > 0) {
            FillEntries(scratch, batch, received, receiveLength);
            return ST_OK;
        }
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return ST_SYSTEM;
        }
        if (timeoutSeconds == 0) {
            // Only what is queued: one call, nothing waited for.
            return ST_NOT_WRITABLE;
        }
        pollfd waits[3] = {{handles.socket.Get(), POLLIN, 0},
                           {handles.stop.Get(), POLLIN, 0},
                           {watching ? watch->handle.Get() : -1, POLLIN, 0}};
        int ready = poll(waits, watching ? 3 : 2, pollTimeout);
        if (ready == 0) {
            return ST_NOT_WRITABLE;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return ST_STOPPED;
        }
        // A datagram that is ready wins over the stop signal, and the stop signal over a notice.
        if (waits[0].revents != 0) {
            continue;
        }
        if (waits[1].revents == 0 && watching && waits[2].revents != 0) {
            batch.watchReady = true;
            return ST_OK;
        }
        return ST_STOPPED;
    }
}

} // namespace orvdsc
