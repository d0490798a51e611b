#include "tools/scan/ScanDiscoverer.h"

#include <new>
#include <string>

namespace orvdsc {

void ScanPrinter::Print(ScanEvent event, const Endpoint& endpoint) {
    std::string line = asJson ? FormatJsonEvent(event, endpoint.address, endpoint.port,
                                                endpoint.url, endpoint.attributes)
                              : FormatTableEvent(event, endpoint.address, endpoint.port,
                                                 endpoint.url, endpoint.attributes);
    std::lock_guard<std::mutex> lock(mutex);
    if (!asJson && !headingDone) {
        std::fputs(TableHeading().c_str(), stream);
        headingDone = true;
    }
    std::fwrite(line.data(), 1, line.size(), stream);
    // Each event is visible at once to whoever reads the pipe.
    std::fflush(stream);
}

Endpoint* ScanDiscoverer::CreateEndpoint(uint32_t address, uint32_t port, AttrList& attributes) {
    auto* endpoint = new (std::nothrow) ScanEndpoint(printer, attributes, address, port);
    if (endpoint != nullptr) {
        attributes = nullptr;
    }
    return endpoint;
}

void ScanDiscoverer::OnEndpointExpired(Endpoint* endpoint) {
    printer.Print(ScanEvent::REMOVED, *endpoint);
    delete endpoint;
}

void ScanDiscoverer::DiscardEndpoint(Endpoint* endpoint) {
    delete endpoint;
}

Discoverer* ScanFactory::CreateDiscoverer(const DiscoveryConfig& config) {
    return new (std::nothrow) ScanDiscoverer(config, printer);
}

} // namespace orvdsc
