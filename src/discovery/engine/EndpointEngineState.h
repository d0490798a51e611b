#pragma once

#include <cstdint>

namespace orvdsc {

class Endpoint;

// The entry of an endpoint in one bucket list of the EndpointTable. Only the table touches it;
// `owner` points back at the endpoint so that a walk over links reaches the endpoints.
struct EndpointLink {
    EndpointLink* next = nullptr;
    EndpointLink* prev = nullptr;
    Endpoint* owner = nullptr;
};

// What the engine keeps in each endpoint for itself: its place in the table, the holds on it and
// its latest answer as received, by which the answer cache recognises a repeat without a parse.
// Guarded by the table lock; the application never sees it (Endpoint::EngineState).
struct EndpointEngineState {
    EndpointLink link;          // the table's entry
    char* answerCopy = nullptr; // bytes of the latest accepted answer (MemAlloc, owned)
    uint64_t answerHash = 0;
    uint32_t answerLength = 0;
    uint16_t useCount = 0;     // holds of the engine; an endpoint held is never expired
    bool answerCached = false; // the answer cache holds an entry for the endpoint
};

} // namespace orvdsc
