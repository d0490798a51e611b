#pragma once

#include "discovery/engine/Discoverer.h"
#include "discovery/engine/DiscoveryEnvironment.h"
#include "discovery/engine/Endpoint.h"
#include "discovery/sources/ServiceRecord.h"
#include "tools/scan/EventFormat.h"

namespace orvdsc {

// Where the scanner's engine hands what it finds: on the worker thread, so an implementation
// passes it on to the scanner's loop.
class OrvpFeed {
  public:
    virtual ~OrvpFeed() = default;
    // An endpoint appeared, changed or expired; `record` is its record for the merge.
    virtual void OnOrvpRecord(ScanEvent event, ServiceRecord record) = 0;
    // A round of queries has just gone out.
    virtual void OnQueryRound(const QueryRound& round) = 0;
};

// The scanner's endpoint: reports its own appearance and changes.
class ScanEndpoint : public Endpoint {
  public:
    ScanEndpoint(OrvpFeed& output, AttrList answer, uint32_t sourceAddress, uint32_t answerPort)
        : Endpoint(answer, sourceAddress, answerPort), feed(output) {}
    void OnAdded() override { feed.OnOrvpRecord(ScanEvent::ADDED, Record()); }
    void OnChanged() override { feed.OnOrvpRecord(ScanEvent::CHANGED, Record()); }

    // The endpoint as a record of our own protocol, with the interface of its latest answer.
    ServiceRecord Record() const;

  private:
    OrvpFeed& feed;
};

// The scanner's Discoverer: every answering device becomes a ScanEndpoint; expiry is reported,
// the endpoints left at the stop are dropped silently.
class ScanDiscoverer : public Discoverer {
  public:
    ScanDiscoverer(const DiscoveryConfig& configuration, OrvpFeed& output)
        : Discoverer(configuration), feed(output) {}
    Endpoint* CreateEndpoint(uint32_t address, uint32_t port, AttrList& attributes) override;
    void OnEndpointExpired(Endpoint* endpoint) override;
    void DiscardEndpoint(Endpoint* endpoint) override;
    void OnQueryRound(const QueryRound& round) override { feed.OnQueryRound(round); }

  private:
    OrvpFeed& feed;
};

class ScanFactory : public DiscovererFactory {
  public:
    explicit ScanFactory(OrvpFeed& output) : feed(output) {}
    Discoverer* CreateDiscoverer(const DiscoveryConfig& config) override;

  private:
    OrvpFeed& feed;
};

} // namespace orvdsc
