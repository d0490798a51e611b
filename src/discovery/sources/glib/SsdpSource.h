#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "discovery/sources/ServiceLimits.h"
#include "discovery/sources/ServiceSink.h"
#include "discovery/sources/ServiceUrlCheck.h"
#include "discovery/sources/SourceCounters.h"

namespace orvdsc {

struct SsdpOptions {
    SchemeAllows schemes; // the client's scheme list; empty: "http" and "https"
    ServiceLimits limits;
    // Interfaces to search on by name; empty: every interface that GUPnP's context manager
    // offers (all that are up, IPv4), following interfaces that come and go.
    std::vector<std::string> interfaces;
    unsigned fetchSeconds = 10; // deadline for one description, connection included
};

// Finds device pages announced by SSDP: searches for UPnP root devices on every interface
// through GUPnP's context manager and GSSDP's resource browser, fetches each description itself
// (bounded in size and time, no redirect, only from an address on the interface's own subnet)
// and delivers a record for each root device with a presentationURL. The record's URL is the
// presentation URL resolved against the description's URL and must name the very address the
// description came from; one to another host is dropped and counted. descr is the friendlyName,
// class the deviceType, the icon one of the description's icons on the same device. byebye and
// max-age expiry remove the record.
//
// Runs on the main context it is given (not owned, must outlive the source) and calls the sink
// there. The context must be the global default context or the thread-default context of the
// thread that iterates it: GSSDP attaches each device's expiry timer to the thread-default
// context of the moment its announcement arrives.
class SsdpSource {
  public:
    SsdpSource(GMainContext* context, ServiceSink& sink, SsdpOptions options = {});
    ~SsdpSource();
    SsdpSource(const SsdpSource&) = delete;
    SsdpSource& operator=(const SsdpSource&) = delete;

    // Starts watching the interfaces; records follow through the sink.
    void Start();

    const SourceCounters& Counters() const;
    std::size_t TrackedCount() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl;
};

} // namespace orvdsc
