// The Windows side of the batched intake: one datagram per fill through Receive, so the worker
// sees the same contract on both platforms. Windows Sockets has no call that fetches several
// datagrams at once, and no count of datagrams dropped at a full buffer; the interface watch
// does not open here (InterfaceWatch.cpp), so there is nothing else to wait for.
#include "discovery/engine/UdpChannel.h"

#include "discovery/engine/DatagramBatch.h"
#include "text/Status.h"

namespace orvdsc {

int UdpChannel::ReceiveBatch(DatagramBatch& batch, uint32_t timeoutSeconds, InterfaceWatch*) {
    batch.Clear();
    if (batch.Capacity() == 0) {
        return ST_SYSTEM;
    }
    uint32_t length = batch.SlotSize() - 1;
    uint32_t address = 0;
    uint16_t port = 0;
    const int status = Receive(batch.Bytes(0), length, address, port, timeoutSeconds);
    const bool dropped = status == ST_SYSTEM && DroppedDatagram();
    if (status != ST_OK && !dropped) {
        return status;
    }
    BatchEntry& entry = batch.Entry(0);
    entry = BatchEntry{};
    entry.length = status == ST_OK ? length : 0;
    entry.source = address;
    entry.sourcePort = port;
    entry.unusable = dropped;
    batch.filled = 1;
    return ST_OK;
}

} // namespace orvdsc
