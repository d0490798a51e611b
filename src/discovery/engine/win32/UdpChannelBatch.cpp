// The Windows side of the batched intake: Windows Sockets has no call that fetches several
// datagrams at once, so a fill takes one queued datagram after another with WSARecvMsg (each
// with its arrival interface, after ReportArrivalAndOverflow) until the queue is empty or the
// batch is full; a burst is still fetched in one go. There is no count of datagrams dropped at a
// full buffer. The wait includes the interface watch's event when the watch is open.
#include "discovery/engine/UdpChannel.h"

#include "discovery/engine/DatagramBatch.h"
#include "discovery/engine/InterfaceWatch.h"
#include "discovery/engine/win32/ReceiveOne.h"
#include "discovery/engine/win32/ReceiveWait.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

// Takes what is queued into the batch, up to its fill limit: 0 with at least one entry,
// RECEIVE_PENDING when nothing was queued, 5 when the socket failed before anything was taken.
// A failure after some datagrams ends the fill with those; the next fill meets it again.
int Drain(const ChannelHandles& handles, DatagramBatch& batch) {
    const uint32_t capacity = batch.SlotSize() - 1;
    while (batch.filled < batch.FillLimit()) {
        const uint32_t slot = batch.filled;
        const int status = ReceiveOne(handles, batch.Bytes(slot), capacity, batch.Entry(slot));
        if (status != ST_OK) {
            return batch.filled > 0 ? ST_OK : status;
        }
        ++batch.filled;
    }
    return ST_OK;
}

} // namespace

int UdpChannel::ReceiveBatch(DatagramBatch& batch, uint32_t timeoutSeconds, InterfaceWatch* watch) {
    batch.Clear();
    if (batch.Capacity() == 0) {
        return ST_SYSTEM;
    }
    const auto attempt = [&] { return Drain(handles, batch); };
    if (timeoutSeconds == 0) {
        // Only what is queued: no event to tie, nothing waited for.
        return AttemptWithoutWait(handles, attempt);
    }
    const WSAEVENT notices =
        watch != nullptr && watch->IsOpen() ? watch->handle.Get() : WSA_INVALID_EVENT;
    const int status = ReceiveWhenReady(handles, timeoutSeconds, attempt, notices);
    if (status == RECEIVE_NOTICE) {
        batch.watchReady = true;
        return ST_OK;
    }
    return status;
}

} // namespace orvdsc
