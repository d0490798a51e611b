#pragma once

#include <condition_variable>
#include <mutex>

namespace orvdsc {

// A one-shot completion signal between two threads: once set, it stays set. The thread that
// sets it must not touch the object afterwards; the waiter may destroy it as soon as Wait
// returns.
class ExitSignal {
  public:
    void Set();
    // Blocks until the signal is set (at once when it already is).
    void Wait();
    // Waits at most `milliseconds`; true when the signal is set.
    [[nodiscard]] bool WaitFor(unsigned milliseconds);
    bool IsSet();

  private:
    std::mutex mutex;
    std::condition_variable condition;
    bool set = false;
};

} // namespace orvdsc
