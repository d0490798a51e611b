#pragma once

#include "discovery/engine/Discoverer.h"

namespace orvdsc {

class ContentStore;
class WindowMessagePoster;

// The program's discoverer: every new endpoint becomes an EndpointView that renders itself and
// posts to the main window; an expired endpoint that the page shows posts WMU_EP_REMOVED with
// its element id. The endpoints still in the table when discovery stops go silently.
// Constructed and destroyed on the main thread while no worker runs; the three operations run on
// the worker.
class ClientDiscoverer : public Discoverer {
  public:
    ClientDiscoverer(const DiscoveryConfig& config, const ContentStore& content,
                     WindowMessagePoster& poster);

    // A new EndpointView that has taken `attributes` over (the variable is set to NULL), or
    // NULL with the list left to the engine when memory ran out.
    Endpoint* CreateEndpoint(uint32_t address, uint32_t port, AttrList& attributes) override;

    // Posts WMU_EP_REMOVED with the element id when the page shows the endpoint (not for a
    // hidden view, nor for one whose addition never reached the page), then destroys it.
    void OnEndpointExpired(Endpoint* endpoint) override;

    // Destroys the endpoint without a message; NULL is ignored.
    void DiscardEndpoint(Endpoint* endpoint) override;

  private:
    const ContentStore& content;
    WindowMessagePoster& poster;
};

} // namespace orvdsc
