#pragma once

#include "discovery/client/WindowServices.h"
#include "discovery/engine/DiscoveryLifecycle.h"

namespace orvdsc {

class ContentStore;
class WindowMessagePoster;

// The DiscoveryControl of the program over the discovery engine, as the main window starts and
// stops it: the engine's lifecycle with this content's built-in defaults, its LIST CLASS
// resource and string-table entries 21 and 22, and ClientDiscoverer as the discoverer of every
// run. One per process; main thread only.
class EngineDiscoveryControl : public DiscoveryControl, private DiscovererFactory {
  public:
    // Both must outlive the object (and any running discovery).
    EngineDiscoveryControl(const ContentStore& content, WindowMessagePoster& poster);
    ~EngineDiscoveryControl() override;
    EngineDiscoveryControl(const EngineDiscoveryControl&) = delete;
    EngineDiscoveryControl& operator=(const EngineDiscoveryControl&) = delete;

    // The one-time preparation of sockets on the main thread; false ends start-up.
    [[nodiscard]] bool InitSockets();

    // On failure, the system's text for the error of the failed call (if any) is written to
    // standard error.
    [[nodiscard]] bool StartDiscovery() override;
    void StopDiscovery() override;
    // The running engine's counts and the port it awaits answers at; no other source.
    DiagnosisReport Diagnosis() const override;

  private:
    Discoverer* CreateDiscoverer(const DiscoveryConfig& config) override;

    const ContentStore& content;
    WindowMessagePoster& poster;
    DiscoveryEnvironment environment;
};

} // namespace orvdsc
