/*
 * Connects the discovery engine to the scanner. Each endpoint the engine creates holds the feed
 * and reports itself as a record of the scanner's own protocol. An expired endpoint is reported as
 * removed before it is deleted.
 */
#include "tools/scan/ScanDiscoverer.h"

#include <new>

#include "discovery/sources/RecordAttributes.h"

namespace orvdsc {

ServiceRecord ScanEndpoint::Record() const {
    ServiceRecord record = OrvpRecord(address, port, scheme, attributes);
    record.interfaceName = interfaceName;
    return record;
}

Endpoint* ScanDiscoverer::CreateEndpoint(uint32_t address, uint32_t port, AttrList& attributes) {
    // Only after the endpoint exists is the caller's attribute list cleared, so when the
    // allocation fails the caller still holds its list.
    auto* endpoint = new (std::nothrow) ScanEndpoint(feed, attributes, address, port);
    if (endpoint != nullptr) {
        attributes = nullptr;
    }
    return endpoint;
}

void ScanDiscoverer::OnEndpointExpired(Endpoint* endpoint) {
    // The record is built before the delete because it reads the endpoint's fields.
    feed.OnOrvpRecord(ScanEvent::REMOVED, static_cast<ScanEndpoint*>(endpoint)->Record());
    delete endpoint;
}

void ScanDiscoverer::DiscardEndpoint(Endpoint* endpoint) {
    delete endpoint;
}

Discoverer* ScanFactory::CreateDiscoverer(const DiscoveryConfig& config) {
    return new (std::nothrow) ScanDiscoverer(config, feed);
}

} // namespace orvdsc
