#pragma once

#include "discovery/client/WindowMessages.h"

#include <functional>
#include <memory>

typedef struct _GMainContext GMainContext;

namespace orvdsc {

// Carries window messages from any thread onto one GLib main context, in the order in which
// they were posted. The receiver runs on the context's thread and gets each message by value,
// so it owns the strings whether or not it uses them.
//
// Close() makes every later Post fail (the sender keeps and frees its strings) and drops what
// is still queued: after the window is gone, nothing is delivered to it. Close and destruction
// happen on the context's thread; other threads may still call Post until destruction.
class MainThreadPoster : public WindowMessagePoster {
  public:
    using Receiver = std::function<void(WindowMessage&&)>;

    // `context` is the main context that runs `receiver` (nullptr: the global default one).
    MainThreadPoster(GMainContext* context, Receiver receiver);
    ~MainThreadPoster() override;
    MainThreadPoster(const MainThreadPoster&) = delete;
    MainThreadPoster& operator=(const MainThreadPoster&) = delete;

    [[nodiscard]] bool Post(WindowMessage& message) override;
    void Close();

    // The longest time one dispatch spent delivering messages, in microseconds (for the
    // benchmarks; it is the part of a main-loop stall that this queue causes).
    long LongestDispatchMicros() const;

    // The state shared with the pending dispatch (opaque; public for the dispatch callback).
    struct Queue;

  private:
    std::shared_ptr<Queue> queue;
};

} // namespace orvdsc
