#pragma once

#include <mutex>

#include "tools/scan/ScanLoop.h"

namespace orvdsc {

// The loop of a scanner without the sources of other protocols, on every platform: a posted
// task runs at once on the posting thread (the engine's worker), one at a time under a lock;
// the main thread meanwhile waits for a stop request. Holds the stop requests from its
// construction on, so it must be made before any thread starts.
class DirectScanLoop final : public ScanLoop {
  public:
    DirectScanLoop();

    void Post(std::function<void()> task) override;
    [[nodiscard]] bool StartClock(uint32_t, std::function<void()>) override { return false; }
    void Run(double timeoutSeconds) override;
    void Quit() override;
    void Drain() override {}

  private:
    std::mutex lock;
    bool quitting = false; // guarded by lock
};

} // namespace orvdsc
