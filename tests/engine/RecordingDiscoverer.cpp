/*
 * Records each engine notification as an EngineEvent and each query round, both under one mutex,
 * and wakes waiting tests through one condition variable. CreateEndpoint builds
 * RecordingEndpoints, whose OnAdded and OnChanged call Record, while OnEndpointExpired and
 * DiscardEndpoint record the endpoint and then delete it. Tests read copies through Events, Count
 * and Rounds, or block in WaitUntil and WaitForRounds until a condition holds or the limit passes.
 */
#include "engine/RecordingDiscoverer.h"

namespace orvdsc::test {

Endpoint* RecordingDiscoverer::CreateEndpoint(uint32_t address, uint32_t port,
                                              AttrList& attributes) {
    // While refuseCreate is set, the caller's attribute list is left as it was.
    if (refuseCreate) {
        return nullptr;
    }
    auto* endpoint = new RecordingEndpoint(*this, attributes, address, port);
    // The list has gone to the endpoint's constructor, so the caller's reference is nulled.
    attributes = nullptr;
    ++liveEndpoints;
    return endpoint;
}

void RecordingDiscoverer::OnEndpointExpired(Endpoint* endpoint) {
    // Recording comes before the delete because Record reads the endpoint's fields.
    Record(EngineEvent::EXPIRED, *endpoint);
    --liveEndpoints;
    delete endpoint;
}

void RecordingDiscoverer::DiscardEndpoint(Endpoint* endpoint) {
    Record(EngineEvent::DISCARDED, *endpoint);
    --liveEndpoints;
    delete endpoint;
}

void RecordingDiscoverer::Record(EngineEvent::Kind kind, const Endpoint& endpoint) {
    // The event is built before the lock is taken; a null URL is stored as an empty string.
    EngineEvent event{kind,
                      endpoint.address,
                      endpoint.port,
                      endpoint.url != nullptr ? endpoint.url : "",
                      JoinAttributes(endpoint.attributes),
                      endpoint.interfaceName};
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(event));
    // notify_all wakes waiters in both WaitUntil and WaitForRounds, since they share this
    // condition variable.
    changed.notify_all();
}

std::vector<EngineEvent> RecordingDiscoverer::Events() {
    std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy taken under the lock, so the caller can read it while recording goes on.
    return events;
}

std::size_t RecordingDiscoverer::Count(EngineEvent::Kind kind) {
    std::lock_guard<std::mutex> lock(mutex);
    std::size_t count = 0;
    for (const EngineEvent& event : events) {
        count += event.kind == kind ? 1 : 0;
    }
    return count;
}

bool RecordingDiscoverer::WaitUntil(
    const std::function<bool(const std::vector<EngineEvent>&)>& done,
    std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is checked before any wait, so a condition that already holds returns true at
    // once; at the deadline the result is the predicate's last value.
    return changed.wait_for(lock, limit, [&] { return done(events); });
}

void RecordingDiscoverer::OnQueryRound(const QueryRound& round) {
    std::lock_guard<std::mutex> lock(mutex);
    rounds.push_back(round);
    changed.notify_all();
}

std::vector<QueryRound> RecordingDiscoverer::Rounds() {
    std::lock_guard<std::mutex> lock(mutex);
    return rounds;
}

bool RecordingDiscoverer::WaitForRounds(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [&] { return rounds.size() >= count; });
}

// A list holding a=1 then b=2 gives "a=1&b=2"; an empty list gives "".
std::string JoinAttributes(AttrList list) {
    std::string text;
    for (AttrNode* node = list; node != nullptr; node = node->next) {
        if (!text.empty()) {
            text += '&';
        }
        text += node->name;
        text += '=';
        text += node->value;
    }
    return text;
}

} // namespace orvdsc::test
