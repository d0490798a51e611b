#pragma once

#include <cstdint>
#include <functional>

namespace orvdsc {

// The thread on which the scanner's list lives. The engine's worker hands its events over with
// Post; the sources of other protocols, where the build has them, deliver on the loop itself.
// The main thread runs the loop until a stop request (SIGINT, SIGTERM, Ctrl+C), the time-out or
// Quit.
class ScanLoop {
  public:
    virtual ~ScanLoop() = default;

    // Runs `task` on the loop, after every task posted before it. Any thread.
    virtual void Post(std::function<void()> task) = 0;
    // Calls `tick` on the loop now and then every `seconds`, while the loop runs. False when
    // this loop has no clock. Main thread, before Run.
    [[nodiscard]] virtual bool StartClock(uint32_t seconds, std::function<void()> tick) = 0;
    // Runs until a stop request, until `timeoutSeconds` have passed (when not negative) or until
    // Quit. Main thread.
    virtual void Run(double timeoutSeconds) = 0;
    // Makes Run return (soon, when it is not running yet). From a task on the loop.
    virtual void Quit() = 0;
    // Runs the tasks still posted; after the engine's worker has ended. Main thread.
    virtual void Drain() = 0;
};

} // namespace orvdsc
