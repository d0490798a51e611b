// The worker's intake: datagrams fetched from the socket in batches into the ring, handed on one
// at a time, judged and counted on the interface they arrived on; the drops of a full buffer;
// the interfaces listed again when they change.
#include "discovery/engine/Discoverer.h"

#include <chrono>

#include "text/Status.h"

namespace orvdsc {

namespace {

// While an early round is wanted, a fill waits at most this long, so that the round goes out
// within about a second even when nothing more arrives.
constexpr uint32_t EARLY_ROUND_WAIT_SECONDS = 1;

// While the ring is worked off and the socket had nothing at the last look, the socket is looked
// at again after this much time: a receive buffer of the usual size holds a few hundred answers,
// which even a fast network takes longer than this to fill.
constexpr std::chrono::microseconds LOOK_INTERVAL{100};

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
        static_cast<void>(ring.Push(batch.Entry(slot), batch.Bytes(slot))); // fits: see LimitFill
    }
    receivedSinceReading = receivedSinceReading || batch.filled > 0;
    pulling = batch.filled > 0;
    return ST_OK;
}

Discoverer::Intake Discoverer::NextDatagram(uint32_t timeoutSeconds, BatchEntry*& entry,
                                            char*& bytes) {
    if (!ring.Empty()) {
        // Whatever the socket holds joins the ring (one call that does not wait): before each
        // datagram while the socket keeps giving some, else at least every LOOK_INTERVAL of
        // handling. However long the datagrams ahead take, a burst that arrives meanwhile waits
        // here rather than overflowing the socket's buffer, and a ring worked off after the
        // burst costs no call per datagram.
        const auto now = std::chrono::steady_clock::now();
        if ((pulling || now - lastLook >= LOOK_INTERVAL) &&
            ring.RoomFor(config.bufferSize - 1) > 0) {
            lastLook = now;
            static_cast<void>(Fill(0));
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
