#pragma once

namespace orvdsc {

using ThreadFunction = void (*)(void* first, void* second, void* third);

// Starts a detached thread that runs `function` with the three arguments. The priority index
// (0 above normal, 1 and 2 normal) is applied on Windows; on POSIX ordinary processes cannot
// raise their priority, so it is not. On Windows the thread may use the socket library for its
// whole run. Returns true when the thread was started; false when memory or the system refused
// it, and then `function` never runs.
[[nodiscard]] bool StartThread(ThreadFunction function, void* first, void* second, void* third,
                               int priorityIndex);

// Pauses the calling thread.
void SleepMilliseconds(unsigned milliseconds);

} // namespace orvdsc
