#include "discovery/engine/Discoverer.h"

#include <cstring>

#include "discovery/engine/Datagram.h"
#include "discovery/engine/Endpoint.h"
#include "text/Memory.h"
#include "text/Status.h"

namespace orvdsc {

Discoverer::Discoverer(const DiscoveryConfig& configuration, const EngineClock& engineClock)
    : diagnosis(configuration.interfaces), config(configuration), clock(engineClock) {}

Discoverer::~Discoverer() = default;

void Discoverer::DiscardEndpoint(Endpoint* endpoint) {
    OnEndpointExpired(endpoint);
}

void Discoverer::OnQueryRound(const QueryRound&) {}

namespace {

bool IsMulticast(uint32_t address) {
    // 224.0.0.0/4: the first octet on the wire is the lowest byte of the value.
    return (reinterpret_cast<const unsigned char*>(&address)[0] & 0xF0u) == 0xE0u;
}

AnswerFate FateOf(ResponseVerdict verdict) {
    switch (verdict) {
    case ResponseVerdict::ANSWER:
        return AnswerFate::ACCEPTED;
    case ResponseVerdict::NOT_AN_ANSWER:
        return AnswerFate::NOT_AN_ANSWER;
    case ResponseVerdict::NO_PORT:
        return AnswerFate::NO_PORT;
    case ResponseVerdict::WRONG_VERSION:
        return AnswerFate::WRONG_VERSION;
    }
    return AnswerFate::NOT_AN_ANSWER;
}

void NoteArrival(Endpoint& endpoint, const DiagnosisBoard::Record& arrival) {
    endpoint.interfaceIndex = arrival.Index();
    endpoint.interfaceName = arrival.Name();
}

} // namespace

void Discoverer::SendQuery(bool early) {
    QueryWriter writer(datagramBuffer, config.bufferSize);
    if (ComposeQuery(writer, boundPort, config.responsePort, config.classes) != 0) {
        return;
    }
    if (!interfaces.Watch().IsOpen()) {
        // Without notices from the system, each round looks at the interfaces again.
        if (RefreshInterfaces()) {
            earlyRoundWanted = false; // this round takes the new interface along
        }
    }
    QueryRound round;
    round.early = early;
    auto send = [&](uint32_t interfaceIndex, uint32_t interfaceAddress) {
        ++round.interfaces;
        DiagnosisBoard::Record* record = diagnosis.Find(interfaceIndex);
        const int status =
            interfaceIndex == 0 && interfaceAddress == 0
                ? channel.SendTo(datagramBuffer, writer.used, queryDestination, config.queryPort)
                : channel.SendToVia(datagramBuffer, writer.used, queryDestination, config.queryPort,
                                    interfaceIndex, interfaceAddress);
        if (status != ST_OK) {
            ++round.failedSends;
        } else {
            (record != nullptr ? *record : diagnosis.Unknown()).CountQuery();
        }
    };
    if (IsMulticast(queryDestination) && interfaces.PerInterface()) {
        for (const NetInterface& entry : interfaces.Queried()) {
            send(entry.index, entry.address);
        }
        for (uint32_t address : interfaces.SendInterfaces()) {
            const uint32_t index = interfaces.IndexOfAddress(address);
            bool queriedAlready = false;
            for (const NetInterface& entry : interfaces.Queried()) {
                queriedAlready = queriedAlready || (index != 0 && entry.index == index);
            }
            if (!queriedAlready) {
                send(index, address);
            }
        }
        // No interface to go out of: the system's choice, unless that might be one left out.
        if (round.interfaces == 0 && !interfaces.Restricted()) {
            send(0, 0);
        }
    } else {
        send(0, 0);
    }
    diagnosis.CountRound(early);
    round.number = ++roundsSent;
    OnQueryRound(round);
}

AnswerFate Discoverer::HandleAnswer(char* bytes, uint32_t length, uint32_t address,
                                    const DiagnosisBoard::Record& arrival) {
    const uint64_t hash = AnswerCache::Hash(address, bytes, length);
    {
        // The same bytes as an endpoint's latest answer: the parse would give the same list,
        // so the refresh of lastSeen (and of the arrival interface) is all there is to do.
        std::lock_guard<std::mutex> lock(tableLock);
        if (Endpoint* known = answerCache.Find(address, bytes, length, hash)) {
            known->lastSeen = clock.Now();
            NoteArrival(*known, arrival);
            return AnswerFate::ACCEPTED;
        }
    }
    // Parsing splits the text in place, so the bytes as received are copied first.
    CString received(static_cast<char*>(MemAlloc(length > 0 ? length : 1)));
    if (received) {
        std::memcpy(received.get(), bytes, length);
    }
    AttrList attributes = nullptr;
    uint32_t port = 0;
    const ResponseVerdict verdict = JudgeResponse(bytes, length, attributes, port);
    if (verdict != ResponseVerdict::ANSWER) {
        return FateOf(verdict);
    }
    AnswerFate fate = AnswerFate::ACCEPTED;
    uint32_t bucket = EndpointTable::BucketIndex(address, port);
    Endpoint* known = LookupAndHold(bucket, address, port);
    if (known != nullptr) {
        // The interface first, so that OnChanged sees where the changed answer came from.
        NoteArrival(*known, arrival);
        known->UpdateAttributes(attributes, clock.Now());
        {
            std::lock_guard<std::mutex> lock(tableLock);
            answerCache.Remember(known, received.release(), length, hash);
        }
        ReleaseHold(known);
    } else if (!AcceptsClasses(attributes)) {
        fate = AnswerFate::CLASS_FILTERED;
    } else if (EndpointCounts::Room room = HasRoomFor(address);
               room != EndpointCounts::Room::FREE) {
        fate = room == EndpointCounts::Room::TOTAL_FULL ? AnswerFate::OVER_TOTAL_CAP
                                                        : AnswerFate::OVER_ADDRESS_CAP;
    } else {
        Endpoint* created = CreateEndpoint(address, port, attributes);
        if (created != nullptr && InsertEndpoint(bucket, created)) {
            NoteArrival(*created, arrival);
            {
                std::lock_guard<std::mutex> lock(tableLock);
                answerCache.Remember(created, received.release(), length, hash);
            }
            created->OnAdded();
        } else {
            fate = AnswerFate::NOT_CREATED;
        }
    }
    AttrListFree(attributes);
    return fate;
}

Endpoint* Discoverer::LookupAndHold(uint32_t bucket, uint32_t address, uint32_t port) {
    const uint16_t wanted = static_cast<uint16_t>(port);
    std::lock_guard<std::mutex> lock(tableLock);
    for (EndpointLink* entry = buckets.First(bucket); entry != nullptr; entry = entry->next) {
        Endpoint* endpoint = entry->owner;
        if (endpoint->port == wanted && endpoint->address == address) {
            ++endpoint->EngineState({}).useCount;
            return endpoint;
        }
    }
    return nullptr;
}

void Discoverer::ReleaseHold(Endpoint* endpoint) {
    std::lock_guard<std::mutex> lock(tableLock);
    --endpoint->EngineState({}).useCount;
}

bool Discoverer::InsertEndpoint(uint32_t bucket, Endpoint* endpoint) {
    // Heard now by this engine's clock, whatever clock the endpoint's constructor read.
    endpoint->lastSeen = clock.Now();
    std::lock_guard<std::mutex> lock(tableLock);
    buckets.PushFront(bucket, endpoint);
    endpointCounts.Entered(endpoint->address);
    return true;
}

EndpointCounts::Room Discoverer::HasRoomFor(uint32_t address) {
    EndpointCounts::Room room;
    {
        std::lock_guard<std::mutex> lock(tableLock);
        room = endpointCounts.RoomFor(address, config.maxEndpoints, config.maxEndpointsPerAddress);
    }
    // Only the worker inserts, so the room judged here is still there at InsertEndpoint.
    if (room == EndpointCounts::Room::TOTAL_FULL) {
        DiscoveryCounters::Count(counters.overTotalCap);
    } else if (room == EndpointCounts::Room::ADDRESS_FULL) {
        DiscoveryCounters::Count(counters.overAddressCap);
    }
    return room;
}

uint32_t Discoverer::EndpointCount() const {
    std::lock_guard<std::mutex> lock(tableLock);
    return endpointCounts.Total();
}

bool Discoverer::AcceptsClasses(AttrList attributes) const {
    if (config.classes == nullptr) {
        return true;
    }
    for (AttrNode* node = attributes; node != nullptr; node = node->next) {
        if (std::strcmp(node->name, "class") != 0) {
            continue;
        }
        for (const char* const* wanted = config.classes; *wanted != nullptr; ++wanted) {
            if (std::strcmp(node->value, *wanted) == 0) {
                return true;
            }
        }
    }
    return false;
}

void Discoverer::ExpireSome() {
    const std::time_t now = clock.Now();
    {
        // Once every endpoint was examined within this second, nothing can fall due before the
        // next one (an endpoint heard since then has the age 0), so the passes between the
        // answers of a busy network cost nothing.
        std::lock_guard<std::mutex> lock(tableLock);
        if (config.expirySeconds > 0 && sweep.IsSwept(now)) {
            return;
        }
    }
    ExpireSomeAt(now);
}

void Discoverer::ExpireSomeAt(std::time_t now) {
    // Expired endpoints are collected under the lock and reported after it is released, so that
    // the application's work never runs under the lock.
    EndpointLink* expired = nullptr;
    {
        std::lock_guard<std::mutex> lock(tableLock);
        expired = sweep.Step(buckets, now, config.expirySeconds);
        for (EndpointLink* entry = expired; entry != nullptr; entry = entry->next) {
            endpointCounts.Left(entry->owner->address);
            answerCache.Forget(entry->owner);
        }
    }
    while (expired != nullptr) {
        Endpoint* endpoint = expired->owner;
        expired = expired->next;
        endpoint->EngineState({}).link.next = nullptr;
        OnEndpointExpired(endpoint);
    }
}

void Discoverer::DiscardAll() {
    for (uint32_t bucket = 0; bucket < EndpointTable::BUCKET_COUNT; ++bucket) {
        EndpointLink* entry = buckets.First(bucket);
        while (entry != nullptr) {
            Endpoint* endpoint = entry->owner;
            entry = entry->next;
            DiscardEndpoint(endpoint);
        }
    }
    // The endpoints are gone; the table must not point at them any more.
    buckets = EndpointTable{};
    endpointCounts.Clear();
    sweep.Reset();
    answerCache.Clear();
}

} // namespace orvdsc
