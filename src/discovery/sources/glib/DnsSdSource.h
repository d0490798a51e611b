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

struct DnsSdOptions {
    SchemeAllows schemes; // the client's scheme list; empty: "http" and "https"
    ServiceLimits limits;
    // Service types browsed; the scheme is "https" for "_https._tcp" and "http" for the others.
    std::vector<std::string> serviceTypes = {"_http._tcp", "_https._tcp"};
    // Seconds between attempts to reach the daemon after a failure other than its absence (no
    // system bus, say). The daemon's absence needs no timer: the client library waits for it.
    unsigned retrySeconds = 30;
};

// Finds web pages announced by multicast DNS service discovery through the system's Avahi
// daemon: browses the service types on every interface, IPv4, and keeps a resolver open per
// service so that changes of its TXT, address or port arrive as they happen. A record carries
// the port, the scheme of the type, the service instance name as descr, the TXT pairs as
// attributes and the TXT "path" in its URL. Runs on the main context it is given (not owned,
// must outlive the source) and calls the sink there. Without a daemon it reports
// SourceState::Unavailable and starts on its own when the daemon appears; when it loses the
// daemon, every record it delivered is removed.
class DnsSdSource {
  public:
    DnsSdSource(GMainContext* context, ServiceSink& sink, DnsSdOptions options = {});
    // Frees every library object; the sink hears nothing more.
    ~DnsSdSource();
    DnsSdSource(const DnsSdSource&) = delete;
    DnsSdSource& operator=(const DnsSdSource&) = delete;

    // Connects to the daemon; status and records follow through the sink, the first status
    // possibly before this returns.
    void Start();

    const SourceCounters& Counters() const;
    // Services tracked now (resolved or not).
    std::size_t TrackedCount() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl;
};

} // namespace orvdsc
