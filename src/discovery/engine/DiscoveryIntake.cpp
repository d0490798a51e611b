// The worker's intake: datagrams fetched from the socket in batches into the ring, handed on one
// at a time, judged and counted on the interface they arrived on; the drops of a full buffer;
// the interfaces listed again when they change.
#include "discovery/engine/Discoverer.h"

#include "text/Status.h"

namespace orvdsc {

namespace {

// While an early round is wanted, a fill waits at most this long, so that the round goes out
// within about a second even when nothing more arrives.
constexpr uint32_t EARLY_ROUND_WAIT_SECONDS = 1;

// While the ring is being worked off without a backlog, the socket is looked at before every
// LOOK_EVERY-th datagram: often enough that even new devices, the costliest, cannot let a burst
// fill the socket's buffer in between, and seldom enough to cost little.
constexpr uint32_t LOOK_EVERY = 8;

} // namespace

void Discoverer::NoteDrops(uint32_t dropCount) {
    // The count only grows (and wraps at 2^32); a datagram queued before an earlier reading may
    // still carry a lower one, which tells nothing new.
    const auto newDrops = static_cast<int32_t>(dropCount - dropsSeen);
    if (newDrops > 0) {
        diagnosis.CountOverflow(static_cast<uint32_t>(newDrops));
        dropsSeen = dropCount;
        earlyRoundWanted = true;
    }
}

int Discoverer::Fill(uint32_t timeoutSeconds) {
    waitShortened = false;
    if (timeoutSeconds > 0) {
        // About to wait: the notes tell the drop count only with datagrams that arrived after a
        // drop, so drops at the very end of a burst are read from the socket itself, once after
        // each run of datagrams. A silent network costs no call.
        uint32_t dropCount = 0;
        if (receivedSinceReading && channel.DropCount(dropCount)) {
            NoteDrops(dropCount);
        }
        receivedSinceReading = false;
        // While an early round is wanted the wait is short, so that it goes out within about a
        // second even when nothing more arrives.
        if (earlyRoundWanted && timeoutSeconds > EARLY_ROUND_WAIT_SECONDS) {
            timeoutSeconds = EARLY_ROUND_WAIT_SECONDS;
            waitShortened = true;
        }
    }
    // Never more than the ring takes: a datagram fetched must not be lost.
    batch.LimitFill(ring.RoomFor(config.bufferSize - 1));
    const int status = channel.ReceiveBatch(batch, timeoutSeconds, &interfaces.Watch());
    if (status != ST_OK) {
        pulling = false;
        return status;
    }
    if (batch.dropCountKnown) {
        NoteDrops(batch.dropCount);
    }
    for (uint32_t slot = 0; slot < batch.filled; ++slot) {
        ring.Push(batch.Entry(slot), batch.Bytes(slot));
    }
    receivedSinceReading = receivedSinceReading || batch.filled > 0;
    // The socket held more than was fetched, or may soon: it is read again before each datagram
    // is handled until it has nothing.
    pulling = batch.filled > 0;
    return ST_OK;
}

Discoverer::Intake Discoverer::NextDatagram(uint32_t timeoutSeconds, BatchEntry*& entry,
                                            char*& bytes) {
    if (!ring.Empty()) {
        // During a backlog the socket is read before every datagram; otherwise now and then, so
        // that a burst that starts while the ring is being worked off does not overflow it.
        const bool look = pulling || ++sinceLook >= LOOK_EVERY;
        if (look && ring.RoomFor(config.bufferSize - 1) > 0) {
            sinceLook = 0;
            if (Fill(0) == ST_OK && batch.watchReady) {
                return Intake::INTERFACES;
            }
        }
    } else {
        const int status = Fill(timeoutSeconds);
        if (status == ST_NOT_WRITABLE) {
            return Intake::TIMED_OUT;
        }
        if (status == ST_STOPPED) {
            return Intake::STOPPED;
        }
        if (status != ST_OK) {
            return Intake::FAILED;
        }
        if (batch.watchReady || ring.Empty()) {
            return Intake::INTERFACES;
        }
    }
    entry = ring.Front(bytes);
    return entry->unusable ? Intake::UNUSABLE : Intake::DATAGRAM;
}

DiagnosisBoard::Record& Discoverer::ArrivalRecord(uint32_t interfaceIndex) {
    if (DiagnosisBoard::Record* known = diagnosis.Find(interfaceIndex)) {
        return *known;
    }
    // An interface newer than the latest listing (its notice may still be on the way).
    const uint64_t now = clock.MonotonicMilliseconds();
    if (lastListingMs == 0 || now - lastListingMs >= 1000) {
        lastListingMs = now;
        RefreshInterfaces();
        if (DiagnosisBoard::Record* listed = diagnosis.Find(interfaceIndex)) {
            return *listed;
        }
    }
    return diagnosis.Adopt(interfaceIndex);
}

bool Discoverer::RefreshInterfaces() {
    const bool added = interfaces.Refresh(channel, diagnosis);
    if (added) {
        // A new interface should not wait for the next round of the pace.
        earlyRoundWanted = true;
    }
    return added;
}

Discoverer::Intake Discoverer::TakeAndHandle(uint32_t timeoutSeconds) {
    BatchEntry* entry = nullptr;
    char* bytes = nullptr;
    const Intake intake = NextDatagram(timeoutSeconds, entry, bytes);
    if (intake == Intake::INTERFACES) {
        interfaces.Watch().TakeChanges();
        RefreshInterfaces();
    } else if (intake == Intake::DATAGRAM || intake == Intake::UNUSABLE) {
        DiagnosisBoard::Record& arrival = ArrivalRecord(entry->interfaceIndex);
        if (intake == Intake::UNUSABLE) {
            arrival.Count(AnswerFate::EMPTY_OR_OVERLONG);
        } else if (!arrival.Included()) {
            arrival.Count(AnswerFate::OUTSIDE_INTERFACES);
        } else {
            arrival.Count(HandleAnswer(bytes, entry->length, entry->source, arrival));
        }
        ring.Pop();
    }
    return intake;
}

} // namespace orvdsc
