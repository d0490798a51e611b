#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>

#include "discovery/engine/Discoverer.h"
#include "discovery/engine/Endpoint.h"

namespace orvdsc::test {

// The tests' and benchmarks' way into the inside of a Discoverer: the worker's operations,
// called on the caller's thread without a worker, and the state they work on. Only for an engine
// whose worker does not run. Also opens the engine's bookkeeping of an endpoint.
class DiscovererTestPeer {
  public:
    using Intake = Discoverer::Intake;

    explicit DiscovererTestPeer(Discoverer& discoverer) : engine(discoverer) {}

    void SendQuery() { engine.SendQuery(); }
    // Judges the datagram in the datagram buffer as one from `address` on no known interface.
    AnswerFate HandleAnswer(uint32_t length, uint32_t address) {
        return engine.HandleAnswer(engine.datagramBuffer, length, address,
                                   engine.diagnosis.Unknown());
    }
    Endpoint* LookupAndHold(uint32_t bucket, uint32_t address, uint32_t port) {
        return engine.LookupAndHold(bucket, address, port);
    }
    void ReleaseHold(Endpoint* endpoint) { engine.ReleaseHold(endpoint); }
    bool InsertEndpoint(uint32_t bucket, Endpoint* endpoint) {
        return engine.InsertEndpoint(bucket, endpoint);
    }
    bool AcceptsClasses(AttrList attributes) const { return engine.AcceptsClasses(attributes); }
    void ExpireSome() { engine.ExpireSome(); }
    void ExpireSomeAt(std::time_t now) { engine.ExpireSomeAt(now); }
    void DiscardAll() { engine.DiscardAll(); }

    // The datagram buffer, which only a start allocates; a test lends one of its own (at least
    // bufferSize bytes) and takes it back (NULL) before the engine goes away.
    char* DatagramBuffer() const { return engine.datagramBuffer; }
    void SetDatagramBuffer(char* buffer) { engine.datagramBuffer = buffer; }
    // Copies `length` bytes into the datagram buffer, as a receive would, and hands them to
    // HandleAnswer as a datagram from `address`.
    AnswerFate Answer(const void* bytes, uint32_t length, uint32_t address) {
        std::memcpy(engine.datagramBuffer, bytes, length);
        return HandleAnswer(length, address);
    }
    // The same for a datagram that arrived on the interface `interfaceIndex`, which is taken
    // into the diagnosis under the name "#<index>" the first time.
    AnswerFate AnswerOn(const void* bytes, uint32_t length, uint32_t address,
                        uint32_t interfaceIndex) {
        std::memcpy(engine.datagramBuffer, bytes, length);
        DiagnosisBoard::Record* record = engine.diagnosis.Find(interfaceIndex);
        DiagnosisBoard::Record& arrival =
            record != nullptr ? *record : engine.diagnosis.Adopt(interfaceIndex);
        return engine.HandleAnswer(engine.datagramBuffer, length, address, arrival);
    }

    // The worker's step without its pacing: the next datagram of the batch (fetched from the
    // channel when all were taken, waiting at most `timeoutSeconds`), judged and counted. Needs
    // a started engine whose worker is not running, or a channel and batch set up by the test.
    Intake TakeAndHandle(uint32_t timeoutSeconds) { return engine.TakeAndHandle(timeoutSeconds); }
    DatagramBatch& Batch() { return engine.batch; }
    // Makes the batch and the ring that a start would make, for a channel that the caller opens
    // through Channel(); false when memory ran out. The engine releases them when it goes away.
    bool AllocateIntake(uint32_t ringBytes = 2 * 1024 * 1024) {
        return engine.batch.Allocate(DatagramBatch::MAX_COUNT, engine.config.bufferSize) &&
               engine.ring.Allocate(ringBytes);
    }

    UdpChannel& Channel() { return engine.channel; }
    const EndpointTable& Table() const { return engine.buckets; }
    const EndpointCounts& Counts() const { return engine.endpointCounts; }
    // The bucket at which the next expiry pass starts, and the second last marked as swept
    // (-1: none).
    uint32_t& ExpiryCursor() { return engine.sweep.cursor; }
    std::time_t SweptAt() const { return engine.sweep.sweptAt; }

    static const EndpointEngineState& StateOf(const Endpoint& endpoint) {
        return endpoint.EngineState({});
    }
    static uint16_t UseCount(const Endpoint& endpoint) { return StateOf(endpoint).useCount; }

  private:
    Discoverer& engine;
};

} // namespace orvdsc::test
