/*
 * Connects the discovery engine to the program's content and main window: the constructor points
 * the environment at the content's defaults, its resource and string look-ups and this object as
 * factory; StartDiscovery hands that environment to the engine, and CreateDiscoverer answers with
 * a ClientDiscoverer sharing the same content and poster.
 */
#include "discovery/client/ClientDiscovery.h"

#include "discovery/client/ClientDiscoverer.h"
#include "discovery/client/ContentStore.h"

#include <new>

namespace orvdsc {

ClientDiscovery::ClientDiscovery(const ContentStore& store, WindowMessagePoster& messagePoster)
    : content(store), poster(messagePoster) {
    environment.defaults = &content.DiscoveryDefaults();
    environment.resources = &content;
    environment.strings = &content;
    environment.factory = this;
}

// A discovery still running would reach this object through the factory and the poster.
ClientDiscovery::~ClientDiscovery() {
    orvdsc::StopDiscovery();
}

bool ClientDiscovery::InitSockets() {
    return orvdsc::InitSockets();
}

bool ClientDiscovery::StartDiscovery() {
    return orvdsc::StartDiscovery(environment);
}

void ClientDiscovery::StopDiscovery() {
    orvdsc::StopDiscovery();
}

Discoverer* ClientDiscovery::CreateDiscoverer(const DiscoveryConfig& workingConfig) {
    // NULL when memory runs out, never an exception.
    return new (std::nothrow) ClientDiscoverer(workingConfig, content, poster);
}

} // namespace orvdsc
