#pragma once

#include <cstdint>
#include <ctime>

#include "discovery/engine/EndpointEngineState.h"
#include "discovery/engine/EngineKey.h"
#include "text/AttrList.h"

namespace orvdsc {

// What the engine knows of one device web server: the IPv4 address that answered, the port its
// answer named, the attributes of its latest answer, the URL of its pages and when it was last
// heard from. Abstract: the application derives its own kind (created through
// Discoverer::CreateEndpoint) and learns of events through OnAdded and OnChanged. Every operation
// runs on the discovery worker thread. Objects are allocated by the application with plain new
// and destroyed through the virtual destructor.
class Endpoint {
  public:
    // Takes `answer` over (the caller must not release it), keeps the low 16 bits of `port`,
    // sets lastSeen to now by the system clock and builds the URL. Calls neither virtual
    // operation. The engine that enters the endpoint stamps lastSeen again with its own clock.
    Endpoint(AttrList answer, uint32_t sourceAddress, uint32_t answerPort);
    // Releases attributes, url, schemeCopy and the engine's copy of the answer. The table has let
    // go of the endpoint by then.
    virtual ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    // The attributes were replaced by a different list and the URL was rebuilt. Called while the
    // engine holds the endpoint, never under the table lock.
    virtual void OnChanged() = 0;
    // The endpoint has just been entered into the table for the first time.
    virtual void OnAdded() = 0;

    // Sets schemeCopy, scheme and url from attributes, address and port. The scheme is the
    // "scheme" attribute without a trailing "://" ("http" and "https" resolve to constant
    // texts), or "https" on port 443 and "http" otherwise when there is none. The port is left
    // out only for "http" on 80 and "https" on 443. url is NULL only when memory ran out.
    // Expects schemeCopy and url to be free.
    void BuildUrl();

    // Sets lastSeen to `seenAt`, the time of an accepted answer of this address and port. When
    // `answer` differs from the stored list (names and values in order), takes it over (setting
    // the caller's variable to NULL), rebuilds the URL and calls OnChanged; otherwise the caller
    // keeps and releases the list.
    void UpdateAttributes(AttrList& answer, std::time_t seenAt);
    // The same at the system clock's time, for an endpoint that no engine holds.
    void UpdateAttributes(AttrList& answer);

    // True when an attribute named "class" has exactly the value `name` (byte for byte).
    bool HasClass(const char* name) const;

    // The engine's bookkeeping of this endpoint; only the engine's own classes hold the key.
    EndpointEngineState& EngineState(EngineKey) { return engineState; }
    const EndpointEngineState& EngineState(EngineKey) const { return engineState; }

    char* schemeCopy = nullptr;    // owned copy of the scheme when it is not a constant text
    AttrList attributes = nullptr; // fields of the latest accepted answer, owned
    char* url = nullptr;           // owned (MemFree); NULL only after an allocation failure
    const char* scheme = nullptr;  // "http", "https" or schemeCopy; never NULL after BuildUrl
    std::time_t lastSeen = 0;      // time of the latest accepted answer, whole seconds
    uint32_t address = 0;          // IPv4 address, network byte order
    uint16_t port = 0;             // port of the device's web server
    // The interface on which the latest accepted answer arrived, set by the engine before
    // OnAdded and kept current with every answer (a change of interface alone calls no
    // OnChanged). Index 0 and name "" when the system did not tell. The name belongs to the
    // engine and stays valid while its Discoverer exists.
    uint32_t interfaceIndex = 0;
    const char* interfaceName = "";

  private:
    EndpointEngineState engineState;
};

} // namespace orvdsc
