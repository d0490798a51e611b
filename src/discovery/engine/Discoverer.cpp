#include "discovery/engine/Discoverer.h"

#include <cstring>

#include "discovery/engine/Datagram.h"
#include "discovery/engine/Endpoint.h"

namespace orvdsc {

Discoverer::Discoverer(const DiscoveryConfig& configuration) : config(configuration) {}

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
    AttrList attributes = nullptr;
    uint32_t port = 0;
    if (!ParseResponse(datagramBuffer, length, attributes, port)) {
        return;
    }
    uint32_t bucket = EndpointTable::BucketIndex(address, port);
    Endpoint* known = LookupAndHold(bucket, address, port);
    if (known != nullptr) {
        known->UpdateAttributes(attributes);
        ReleaseHold(known);
    } else if (AcceptsClasses(attributes)) {
        Endpoint* created = CreateEndpoint(address, port, attributes);
        if (created != nullptr && InsertEndpoint(bucket, created)) {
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
            ++endpoint->useCount;
            return endpoint;
        }
    }
    return nullptr;
}

void Discoverer::ReleaseHold(Endpoint* endpoint) {
    std::lock_guard<std::mutex> lock(tableLock);
    --endpoint->useCount;
}

bool Discoverer::InsertEndpoint(uint32_t bucket, Endpoint* endpoint) {
    std::lock_guard<std::mutex> lock(tableLock);
    buckets.PushFront(bucket, endpoint);
    return true;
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
    ExpireSomeAt(std::time(nullptr));
}

void Discoverer::ExpireSomeAt(std::time_t now) {
    // Expired endpoints are collected here under the lock and reported after it is released,
    // so that the application's work never runs under the lock. New entries go to the front.
    EndpointLink* expired = nullptr;
    {
        std::lock_guard<std::mutex> lock(tableLock);
        const uint32_t start = expiryCursor;
        uint32_t budget = EXPIRY_BUDGET;
        bool budgetUsed = false;
        do {
            // A pass that ran out of budget inside a bucket left the next unexamined entry
            // there, so a crowded bucket cannot hold the cursor (and every later bucket) back.
            EndpointLink* entry =
                expiryResume != nullptr ? expiryResume : buckets.First(expiryCursor);
            expiryResume = nullptr;
            while (entry != nullptr) {
                if (budget == 0) {
                    expiryResume = entry;
                    budgetUsed = true;
                    break;
                }
                --budget;
                Endpoint* endpoint = entry->owner;
                entry = entry->next;
                // Whole seconds cut toward zero as a signed 32-bit age; a lastSeen in the
                // future (clock set back) gives a negative age and stays.
                int32_t age = static_cast<int32_t>(static_cast<double>(now - endpoint->lastSeen));
                if (endpoint->useCount == 0 && age >= 0 &&
                    static_cast<uint32_t>(age) >= config.expirySeconds) {
                    buckets.Unlink(expiryCursor, endpoint);
                    endpoint->link.next = expired;
                    expired = &endpoint->link;
                }
            }
            if (budgetUsed) {
                break;
            }
            expiryCursor = (expiryCursor + 1) % EndpointTable::BUCKET_COUNT;
        } while (expiryCursor != start && budget > 0);
    }
    while (expired != nullptr) {
        Endpoint* endpoint = expired->owner;
        expired = expired->next;
        endpoint->link.next = nullptr;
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
    expiryResume = nullptr;
}

} // namespace orvdsc
