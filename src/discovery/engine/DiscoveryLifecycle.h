#pragma once

#include "discovery/engine/DiscoveryConfig.h"
#include "discovery/engine/DiscoveryEnvironment.h"

// The start and stop of discovery as the shell calls them, with the one running Discoverer. The
// environment that a start is given, and how it changes the defaults, are in
// DiscoveryEnvironment.h.

namespace orvdsc {

class Discoverer;

// Prepares the process for sockets on the calling (main) thread; true when ready. Repeated
// calls return true at once.
[[nodiscard]] bool InitSockets();

// Starts discovery unless one runs already (then true and nothing changes): copies the
// environment's defaults over the working configuration, loads the class list, applies the
// string overrides, creates the Discoverer through the factory and starts its engine. Returns
// false, with everything it made released, when any step fails. Main thread only.
[[nodiscard]] bool StartDiscovery(const DiscoveryEnvironment& environment);

// Stops the running discovery, waits for its worker, destroys the Discoverer and releases the
// class list. Does nothing when none runs. Main thread only.
void StopDiscovery();

// The running Discoverer, or NULL.
Discoverer* CurrentDiscoverer();

// The working configuration of the current (or last) discovery.
const DiscoveryConfig& WorkingDiscoveryConfig();

} // namespace orvdsc
