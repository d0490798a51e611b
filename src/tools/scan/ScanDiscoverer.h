#pragma once

#include <cstdio>
#include <mutex>

#include "discovery/engine/Discoverer.h"
#include "discovery/engine/DiscoveryEnvironment.h"
#include "discovery/engine/Endpoint.h"
#include "tools/scan/EventFormat.h"

namespace orvdsc {

// Writes one event line at a time to a stream, as JSON or as the readable table.
class ScanPrinter {
  public:
    ScanPrinter(std::FILE* output, bool json) : stream(output), asJson(json) {}
    void Print(ScanEvent event, const Endpoint& endpoint);

  private:
    std::mutex mutex;
    std::FILE* stream;
    bool asJson;
    bool headingDone = false;
};

// The scanner's endpoint: reports its own appearance and changes.
class ScanEndpoint : public Endpoint {
  public:
    ScanEndpoint(ScanPrinter& output, AttrList answer, uint32_t sourceAddress, uint32_t answerPort)
        : Endpoint(answer, sourceAddress, answerPort), printer(output) {}
    void OnAdded() override { printer.Print(ScanEvent::ADDED, *this); }
    void OnChanged() override { printer.Print(ScanEvent::CHANGED, *this); }

  private:
    ScanPrinter& printer;
};

// The scanner's Discoverer: every answering device becomes a ScanEndpoint; expiry is reported,
// the endpoints left at the stop are dropped silently.
class ScanDiscoverer : public Discoverer {
  public:
    ScanDiscoverer(const DiscoveryConfig& configuration, ScanPrinter& output)
        : Discoverer(configuration), printer(output) {}
    Endpoint* CreateEndpoint(uint32_t address, uint32_t port, AttrList& attributes) override;
    void OnEndpointExpired(Endpoint* endpoint) override;
    void DiscardEndpoint(Endpoint* endpoint) override;

  private:
    ScanPrinter& printer;
};

class ScanFactory : public DiscovererFactory {
  public:
    explicit ScanFactory(ScanPrinter& output) : printer(output) {}
    Discoverer* CreateDiscoverer(const DiscoveryConfig& config) override;

  private:
    ScanPrinter& printer;
};

} // namespace orvdsc
