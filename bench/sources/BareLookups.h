#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "discovery/sources/ServiceSource.h"

struct AvahiClient;
struct AvahiGLibPoll;

namespace orvdsc::test {

// The bare resolution round trips that the sources' figures are compared with, each on the
// default main context, in milliseconds; nothing on failure or after 10 s.

// A plain Avahi client of the benchmark's own, connected to the daemon.
class PlainAvahiClient {
  public:
    PlainAvahiClient();
    ~PlainAvahiClient();
    PlainAvahiClient(const PlainAvahiClient&) = delete;
    PlainAvahiClient& operator=(const PlainAvahiClient&) = delete;
    bool Running() const;

    // One service resolve (IPv4, on `interfaceName`, in "local"), from the request to its
    // answer.
    std::optional<double> ResolveMs(const std::string& interfaceName, const std::string& name,
                                    const std::string& type);

  private:
    AvahiGLibPoll* poll = nullptr;
    AvahiClient* client = nullptr;
};

// One GET of `url` over a new session configured as the SSDP source's, from the request to the
// whole body; nothing unless the answer is 200 with a body.
std::optional<double> PlainFetchMs(const std::string& url);

// The bare round trip of the benchmark's device of `source` (see BenchWorld.h), in milliseconds:
// DNS-SD a resolve through `avahi` on d0, SSDP a fetch of the description. Nothing when `avahi`
// is needed and does not connect within 10 s.
using RoundTrip = std::function<std::optional<double>()>;
std::optional<RoundTrip> BareRoundTrip(ServiceSource source, PlainAvahiClient& avahi);

} // namespace orvdsc::test
