#include "discovery/engine/ExitSignal.h"

#include <chrono>

namespace orvdsc {

void ExitSignal::Set() {
    // Notified under the lock: the waiter cannot return, and so cannot destroy the object,
    // before this thread has let go of both the mutex and the condition.
    std::lock_guard<std::mutex> lock(mutex);
    set = true;
    condition.notify_all();
}

void ExitSignal::Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return set; });
}

bool ExitSignal::WaitFor(unsigned milliseconds) {
    std::unique_lock<std::mutex> lock(mutex);
    return condition.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return set; });
}

bool ExitSignal::IsSet() {
    std::lock_guard<std::mutex> lock(mutex);
    return set;
}

} // namespace orvdsc
