#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvdsc {

// What became of one received datagram: accepted as an answer (it entered or refreshed an
// endpoint), or the reason it was dropped. Every datagram received gets exactly one fate.
enum class AnswerFate : uint8_t {
    ACCEPTED,
    NOT_AN_ANSWER,      // no "ORVP" magic, or fields that do not parse
    WRONG_VERSION,      // no "_dp_vers" of exactly "1"
    NO_PORT,            // no "port" field, or more than one
    CLASS_FILTERED,     // a new device that names none of the configured classes
    OVER_TOTAL_CAP,     // a new device while the table held maxEndpoints endpoints
    OVER_ADDRESS_CAP,   // a new device while its address had maxEndpointsPerAddress endpoints
    NOT_CREATED,        // a new device for which the application made no endpoint
    EMPTY_OR_OVERLONG,  // empty, longer than the buffer, or not from IPv4
    OUTSIDE_INTERFACES, // arrived on an interface that the configuration leaves out
};
constexpr std::size_t ANSWER_FATE_COUNT = 10;

// A short key for tools' output ("accepted", "not_an_answer", ..., "outside_interfaces") and
// the words for people ("accepted", "not an answer", "wrong version", ...).
const char* AnswerFateKey(AnswerFate fate);
const char* AnswerFateText(AnswerFate fate);

// The counts of one interface, or of several added up.
struct InterfaceFigures {
    uint64_t queriesSent = 0;
    std::array<uint64_t, ANSWER_FATE_COUNT> fates{}; // datagrams received, by fate

    uint64_t Count(AnswerFate fate) const { return fates[static_cast<std::size_t>(fate)]; }
    uint64_t AnswersAccepted() const { return Count(AnswerFate::ACCEPTED); }
    uint64_t DatagramsReceived() const;
    uint64_t DatagramsRejected() const { return DatagramsReceived() - AnswersAccepted(); }
    void Add(const InterfaceFigures& other);
};

// One interface as the engine knows it, with its counts since the engine was made.
struct InterfaceDiagnosis {
    uint32_t index = 0;   // the system's index; 0 for "not known" (below)
    std::string name;     // as the system names it; "" for index 0
    uint32_t address = 0; // its first IPv4 address at the latest listing, network byte order
    bool present = false; // in the system's latest listing
    bool up = false;      // up at the latest listing
    bool queried = false; // queries go out of it (and the group is joined on it) now
    bool included = true; // inside the configured interfaces (DiscoveryConfig::interfaces)
    InterfaceFigures figures;
};

// Why an interface takes no part, in words for people: "left out" (outside the configured
// interfaces), "gone" (no longer in the system's listing) or "not queried" (listed, but no query
// goes out of it); "" when it is queried, and for index 0.
const char* InterfaceStateText(const InterfaceDiagnosis& entry);

// A copy of the engine's diagnosis counts, taken at one moment (Discoverer::Diagnosis). The
// worker counts a datagram once it has handled it, and a round once its queries have left: a
// count may lag the event (OnAdded, a query seen by a device) that it stands for by that much.
struct DiscoveryDiagnosis {
    // Every interface the engine has listed or heard from, by index. Index 0, first when present,
    // holds what cannot be put on an interface: queries that left by the system's choice of
    // interface and datagrams whose arrival interface the system did not tell.
    std::vector<InterfaceDiagnosis> interfaces;
    uint64_t queryRounds = 0;     // rounds of queries sent (one query per interface per round)
    uint64_t earlyRounds = 0;     // of them, rounds sent early after an overflow or a new interface
    uint64_t receiveOverflow = 0; // datagrams the system dropped at the full receive buffer; the
                                  // system does not say on which interface they arrived
    uint32_t receiveBufferBytes = 0; // the receive buffer as the system reports it (Linux: about
                                     // twice the size set); 0 before the start
    bool followsInterfaces = false;  // the system gives notice of interface changes; otherwise
                                     // they are listed again at every query round

    // The sum over every interface.
    InterfaceFigures Total() const;
    // The interface of this name, or NULL.
    const InterfaceDiagnosis* Find(const std::string& name) const;
};

} // namespace orvdsc
