#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>

#include "discovery/engine/AnswerCache.h"
#include "discovery/engine/DatagramBatch.h"
#include "discovery/engine/DatagramRing.h"
#include "discovery/engine/DiagnosisBoard.h"
#include "discovery/engine/DiscoveryConfig.h"
#include "discovery/engine/DiscoveryCounters.h"
#include "discovery/engine/DiscoveryDiagnosis.h"
#include "discovery/engine/EndpointCounts.h"
#include "discovery/engine/EndpointTable.h"
#include "discovery/engine/EngineClock.h"
#include "discovery/engine/ExitSignal.h"
#include "discovery/engine/ExpirySweep.h"
#include "discovery/engine/QueryInterfaces.h"
#include "discovery/engine/UdpChannel.h"
#include "text/AttrList.h"

namespace orvdsc {

class Endpoint;

namespace test {
class DiscovererTestPeer;
} // namespace test

// One round of queries as it went out: one query per interface that queries go out of, or one
// query by the system's choice of interface.
struct QueryRound {
    uint64_t number = 0;      // 1 for the first round of a start, counting on
    bool early = false;       // sent before its time, after an overflow or a new interface
    uint32_t interfaces = 0;  // interfaces the query was sent out of (1 for the system's choice)
    uint32_t failedSends = 0; // sends the system refused
};

// The discovery engine: one UDP channel, the datagram buffer, the table of endpoints heard from
// with the lock that guards it, and one worker thread (see WorkerMain). Abstract: the application
// decides what an endpoint is and what happens when one is found or goes away.
//
// Outside, the controlling thread constructs, starts (StartEngine), stops (StopEngine) and
// destroys the object, and any thread may read the figures below. Inside, the worker does
// everything else; every call into the application runs on the worker and never with the table
// lock held.
class Discoverer {
  public:
    // Idle: not running, no socket, no buffer, empty table. Keeps references to `configuration`,
    // which must not change while the engine runs, and to `engineClock`, the engine's only source
    // of time; both must outlive the object.
    explicit Discoverer(const DiscoveryConfig& configuration,
                        const EngineClock& engineClock = SystemClock());
    // Does not touch endpoints: by then the worker has handed all of them out.
    virtual ~Discoverer();
    Discoverer(const Discoverer&) = delete;
    Discoverer& operator=(const Discoverer&) = delete;

    // Makes a new endpoint for an accepted answer of an address and port not in the table, or
    // returns NULL. An implementation that constructs one takes the list over and sets
    // `attributes` to NULL; one that returns NULL leaves the list with the engine.
    virtual Endpoint* CreateEndpoint(uint32_t address, uint32_t port, AttrList& attributes) = 0;
    // An endpoint that an expiry pass has taken out of the table; the implementation owns it
    // from now on and must destroy it.
    virtual void OnEndpointExpired(Endpoint* endpoint) = 0;
    // An endpoint still in the table when the worker ends; the implementation must destroy it.
    // By default it is handed to OnEndpointExpired.
    virtual void DiscardEndpoint(Endpoint* endpoint);
    // A round of queries has just gone out (worker thread, no lock held). Does nothing by
    // default.
    virtual void OnQueryRound(const QueryRound& round);

    // Creates the exit signal that the worker sets as its very last action, without which the
    // engine does not start; false when memory ran out. Controlling thread, before StartEngine.
    [[nodiscard]] bool CreateExitEvent();

    // Resolves the query address, splits the socket options between the channel and the engine
    // (EngineOptions.h), allocates the datagram buffer, the batch and the ring, opens the
    // channel at responsePort or, failing that, at a port the system chooses, applies the
    // engine's own options (the receive buffer, the joins on every chosen interface; neither can
    // fail the start), sets running and starts the worker. Returns 0 (also when it already
    // runs), 7, 8 without the exit signal or with a bufferSize below 2, or the status of the
    // second Open; on failure nothing stays open.
    [[nodiscard]] int StartEngine();

    // Clears running, wakes the channel, waits for the worker's end, closes the channel and
    // releases the buffers; datagrams fetched and not yet handled are dropped, as those still
    // queued at the socket are. Does nothing when the engine does not run.
    void StopEngine();

    // True from the start of the engine until its stop.
    bool IsRunning() const { return running.load(); }
    // The local port of the channel while the engine runs: responsePort, or the port the system
    // chose when that one could not be bound; 0 before the first start.
    uint16_t BoundPort() const { return boundPort; }
    // Endpoints in the table now; any thread.
    uint32_t EndpointCount() const;
    // What the engine refused so far; any thread.
    const DiscoveryCounters& Counters() const { return counters; }
    // A copy of the diagnosis counts per interface, and of the rounds and overflows, since the
    // object was made; any thread, at any time.
    DiscoveryDiagnosis Diagnosis() const { return diagnosis.Snapshot(); }

  private:
    friend class test::DiscovererTestPeer;

    // The worker's body: sends query rounds at the randomised pace (and early ones, at most one
    // a second, after the system dropped answers at the full buffer or an interface came),
    // handles the datagrams of each batch one at a time, runs one expiry pass per datagram or
    // wait, and when `running` is found cleared discards the remaining endpoints and sets
    // exitEvent as its very last action (on every path).
    void WorkerMain();
    // The thread function of the worker; `first` is the Discoverer.
    static void WorkerEntry(void* first, void* second, void* third);

    // What the worker's next step got.
    enum class Intake { DATAGRAM, UNUSABLE, INTERFACES, STOPPED, TIMED_OUT, FAILED };
    // Fetches what the socket holds into the ring, as much as the ring takes, waiting at most
    // `timeoutSeconds` for the first datagram (at most a second while an early round is
    // wanted); counts new drops at a full buffer. Returns the status of ReceiveBatch.
    [[nodiscard]] int Fill(uint32_t timeoutSeconds);
    // Takes in the system's count of drops at the full buffer (see UdpChannel::DropCount).
    void NoteDrops(uint32_t dropCount);
    // The oldest datagram of the ring (its header and bytes, which stay until ring.Pop()):
    // while the ring holds datagrams the socket is read first, without waiting; with an empty
    // ring the socket is waited on for at most `timeoutSeconds`.
    Intake NextDatagram(uint32_t timeoutSeconds, BatchEntry*& entry, char*& bytes);
    // One step of the worker without the pacing: the next datagram judged and counted on its
    // arrival interface, or an interface notice taken in (the interfaces listed again).
    Intake TakeAndHandle(uint32_t timeoutSeconds);
    // The diagnosis record of the interface a datagram arrived on; an index that no listing
    // had makes the interfaces be listed again (at most once a second).
    DiagnosisBoard::Record& ArrivalRecord(uint32_t interfaceIndex);
    // Lists the interfaces again; true when queries now go out of an interface they did not.
    bool RefreshInterfaces();
    // Releases the datagram buffer and the batch.
    void ReleaseBuffers();

    // Composes a query in datagramBuffer and sends it to queryDestination: for a multicast
    // destination out of each interface that queries go out of, else by the system's choice.
    // Counts the round and reports it (OnQueryRound). A query that does not fit is dropped
    // silently; failed sends are counted in the round.
    void SendQuery(bool early = false);
    // Judges the datagram of `length` bytes at `bytes` (which has one spare byte) from `address`
    // that arrived on the interface of `arrival`; enters a new endpoint or refreshes a known one
    // and returns the datagram's fate. An answer that repeats an endpoint's latest one byte for
    // byte only refreshes its lastSeen (and interface), without a parse. A new device that
    // passes the class filter but finds no room under the caps is dropped before CreateEndpoint
    // and counted (see HasRoomFor).
    AnswerFate HandleAnswer(char* bytes, uint32_t length, uint32_t address,
                            const DiagnosisBoard::Record& arrival);
    // The endpoint with this address and port (low 16 bits) in the bucket, its useCount raised
    // by one, or NULL.
    Endpoint* LookupAndHold(uint32_t bucket, uint32_t address, uint32_t port);
    // Lowers the endpoint's useCount by one.
    void ReleaseHold(Endpoint* endpoint);
    // Sets a new endpoint's lastSeen to the clock's time, links it at the front of the bucket and
    // counts it; true when it is in the table. It does not judge the caps: HandleAnswer does that
    // before the endpoint is made.
    [[nodiscard]] bool InsertEndpoint(uint32_t bucket, Endpoint* endpoint);
    // FREE when one more endpoint of `address` fits under maxEndpoints and
    // maxEndpointsPerAddress; otherwise counts the refusal in `counters` and says which cap.
    EndpointCounts::Room HasRoomFor(uint32_t address);
    // True when a new endpoint may be made for an answer with these attributes: always without
    // a class list, else when a "class" attribute equals one of the configured classes.
    bool AcceptsClasses(AttrList attributes) const;
    // One bounded expiry pass at the current time (see ExpireSomeAt); skipped when every
    // endpoint has been examined within the current second already, as nothing can be due.
    void ExpireSome();
    // One expiry pass at time `now`: one step of the sweep (at most ExpirySweep::BUDGET endpoints
    // examined, each bucket visited at most once), which unlinks every free endpoint whose age is
    // at least expirySeconds; they leave the counts and the answer cache, and are reported after
    // the lock is released, in the reverse of the order found.
    void ExpireSomeAt(std::time_t now);
    // Hands every endpoint still in the table to DiscardEndpoint; the table is not used again.
    void DiscardAll();

    std::atomic<bool> running{false};      // set before the worker starts, cleared by the stop
    char* datagramBuffer = nullptr;        // bufferSize bytes while the engine runs (MemAlloc)
    DatagramBatch batch;                   // MAX_COUNT datagrams of bufferSize while it runs
    DatagramRing ring;                     // datagrams fetched and not yet handled
    std::unique_ptr<ExitSignal> exitEvent; // set by the worker as its very last action
    mutable std::mutex tableLock; // guards buckets, sweep, endpointCounts, answerCache and the
                                  // endpoints' engine state
    UdpChannel channel;
    uint32_t queryDestination = 0; // network byte order
    uint16_t boundPort = 0;
    EndpointTable buckets;
    ExpirySweep sweep;                 // where the expiry passes stand
    EndpointCounts endpointCounts;     // endpoints in the table, in all and per address
    AnswerCache answerCache;           // repeated answers of endpoints in the table
    DiscoveryCounters counters;        // refusals; readable from any thread
    DiagnosisBoard diagnosis;          // counts per interface; readable from any thread
    EngineOptions options;             // the configuration's socket options, split at the start
    QueryInterfaces interfaces;        // the host's interfaces and those queries go out of
    uint32_t dropsSeen = 0;            // the system's count of dropped datagrams, as last seen
    bool receivedSinceReading = false; // datagrams came since the drop count was read
    bool waitShortened = false;        // the latest fill waited less, for an early round
    bool pulling = false;              // the latest fill found datagrams: more may be queued
    std::chrono::steady_clock::time_point lastLook; // a worked-off ring last read the socket
    bool earlyRoundWanted = false; // an overflow or a new interface asks for an early round
    uint64_t lastListingMs = 0;    // when an unknown arrival interface made the last listing
    uint64_t roundsSent = 0;       // query rounds of this start
    const DiscoveryConfig& config;
    const EngineClock& clock;
};

} // namespace orvdsc
