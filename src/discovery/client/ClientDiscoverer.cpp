#include "discovery/client/ClientDiscoverer.h"

#include "discovery/client/EndpointView.h"
#include "discovery/client/WindowMessages.h"

#include <new>

namespace orvdsc {

ClientDiscoverer::ClientDiscoverer(const DiscoveryConfig& workingConfig, const ContentStore& store,
                                   WindowMessagePoster& messagePoster)
    : Discoverer(workingConfig), content(store), poster(messagePoster) {}

Endpoint* ClientDiscoverer::CreateEndpoint(uint32_t address, uint32_t port, AttrList& attributes) {
    auto* view = new (std::nothrow) EndpointView(attributes, address, port, content, poster);
    if (view == nullptr) {
        return nullptr;
    }
    attributes = nullptr;
    return view;
}

void ClientDiscoverer::OnEndpointExpired(Endpoint* endpoint) {
    if (endpoint == nullptr) {
        return;
    }
    // Only views live in this discoverer's table. The page hears of the removal only when it
    // has the element: never for an endpoint that stayed hidden or whose addition failed.
    auto* view = static_cast<EndpointView*>(endpoint);
    if (view->shown) {
        WindowMessage message = WindowMessage::EndpointRemoved(view->elementId);
        static_cast<void>(poster.Post(message));
    }
    delete view;
}

void ClientDiscoverer::DiscardEndpoint(Endpoint* endpoint) {
    delete endpoint;
}

} // namespace orvdsc
