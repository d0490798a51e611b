#include "discovery/engine/Discoverer.h"

#include <cstring>

#include "discovery/engine/Datagram.h"
#include "discovery/engine/Endpoint.h"
#include "text/Memory.h"

namespace orvdsc {

Discoverer::Discoverer(const DiscoveryConfig& configuration, const EngineClock& engineClock)
    : config(configuration), clock(engineClock) {}

Discoverer::~Discoverer() = default;

void Discoverer::DiscardEndpoint(Endpoint* endpoint) {
    OnEndpointExpired(endpoint);
}

void Discoverer::SendQuery() {
    QueryWriter writer(datagramBuffer, config.bufferSize);
    if (ComposeQuery(writer, boundPort, config.responsePort, config.classes) != 0) {
        return;
    }
    channel.SendTo(datagramBuffer, writer.used, queryDestination, config.queryPort);
}

void Discoverer::HandleAnswer(uint32_t length, uint32_t address) {
    const uint64_t hash = AnswerCache::Hash(address, datagramBuffer, length);
    {
        // The same bytes as an endpoint's latest answer: the parse would give the same list,
        // so the refresh of lastSeen is all there is to do.
        std::lock_guard<std::mutex> lock(tableLock);
        if (Endpoint* known = answerCache.Find(address, datagramBuffer, length, hash)) {
            known->lastSeen = clock.Now();
            return;
        }
    }
    // Parsing splits the text in place, so the bytes as received are copied first.
    CString received(static_cast<char*>(MemAlloc(length > 0 ? length : 1)));
    if (received) {
        std::memcpy(received.get(), datagramBuffer, length);
    }
    AttrList attributes = nullptr;
    uint32_t port = 0;
    if (!ParseResponse(datagramBuffer, length, attributes, port)) {
        return;
    }
    uint32_t bucket = EndpointTable::BucketIndex(address, port);
    Endpoint* known = LookupAndHold(bucket, address, port);
    if (known != nullptr) {
        known->UpdateAttributes(attributes, clock.Now());
        {
            std::lock_guard<std::mutex> lock(tableLock);
            answerCache.Remember(known, received.release(), length, hash);
        }
        ReleaseHold(known);
    } else if (AcceptsClasses(attributes) && HasRoomFor(address)) {
        Endpoint* created = CreateEndpoint(address, port, attributes);
        if (created != nullptr && InsertEndpoint(bucket, created)) {
            {
                std::lock_guard<std::mutex> lock(tableLock);
                answerCache.Remember(created, received.release(), length, hash);
            }
            created->OnAdded();
        }
    }
    AttrListFree(attributes);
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

bool Discoverer::HasRoomFor(uint32_t address) {
    EndpointCounts::Room room;
    {
        std::lock_guard<std::mutex> lock(tableLock);
        room = endpointCounts.RoomFor(address, config.maxEndpoints, config.maxEndpointsPerAddress);
    }
    // Only the worker inserts, so the room judged here is still there at InsertEndpoint.
    switch (room) {
    case EndpointCounts::Room::FREE:
        return true;
    case EndpointCounts::Room::TOTAL_FULL:
        DiscoveryCounters::Count(counters.overTotalCap);
        return false;
    case EndpointCounts::Room::ADDRESS_FULL:
        DiscoveryCounters::Count(counters.overAddressCap);
        return false;
    }
    return false;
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
