#pragma once

#include "discovery/client/EngineDiscoveryControl.h"
#include "discovery/client/OrvpUrlRegistry.h"
#include "discovery/client/ServiceRowView.h"
#include "discovery/client/WindowServices.h"
#include "discovery/sources/ServiceMerge.h"
#include "discovery/sources/SourceStatusBoard.h"

#include <memory>

namespace orvdsc {

class ContentStore;

// The window's discovery: the engine (our own protocol) and, where the build has them, the
// DNS-SD and SSDP sources on the GTK main loop. The engine posts through `urls`, which learns the
// pages it shows; the other sources' rows go through one ServiceMerge to a ServiceRowView that
// posts to the same poster and leaves out the pages the engine shows. Start makes the merge, the
// view and the sources; Stop destroys them (nothing more is posted for their rows). The sources
// deliver through a board that keeps each one's latest status for the diagnosis.
class WindowDiscovery final : public DiscoveryControl {
  public:
    WindowDiscovery(const ContentStore& content, WindowMessagePoster& poster);
    ~WindowDiscovery() override;
    WindowDiscovery(const WindowDiscovery&) = delete;
    WindowDiscovery& operator=(const WindowDiscovery&) = delete;

    [[nodiscard]] bool InitSockets() { return engine.InitSockets(); }
    [[nodiscard]] bool StartDiscovery() override;
    void StopDiscovery() override;
    // The engine's counts, and each other source's latest status with its counters.
    DiagnosisReport Diagnosis() const override;

    // Main loop, for every message before it reaches the window: keeps the engine's pages.
    void Delivered(const WindowMessage& message);

  private:
    const ContentStore& content;
    WindowMessagePoster& poster;
    OrvpUrlRegistry urls;
    EngineDiscoveryControl engine;
    std::unique_ptr<ServiceRowView> rows;
    std::unique_ptr<ServiceMerge> merge;
    std::unique_ptr<SourceStatusBoard> board; // in front of the merge
    // The sources that the build has; destroyed before the merge they deliver into.
    struct Sources;
    std::unique_ptr<Sources> sources;
};

} // namespace orvdsc
