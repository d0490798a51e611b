#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>

#include "tools/scan/ScanLoop.h"

namespace orvdsc {

// The loop of a scanner with the DNS-SD and SSDP sources: a GMainLoop on the global default
// context, which the sources need (GSSDP attaches its timers to the thread-default context of
// the moment, and the main thread's is the global default). Posted tasks wait in a queue of
// their own, under a lock of their own, and one idle source of default priority runs all that
// are queued, in the order posted; a task never runs on the posting thread, even when no thread
// iterates the context at that moment. SIGINT and SIGTERM end Run through GLib's own signal
// sources, so they are not held.
class GlibScanLoop final : public ScanLoop {
  public:
    GlibScanLoop();
    ~GlibScanLoop() override;
    GlibScanLoop(const GlibScanLoop&) = delete;
    GlibScanLoop& operator=(const GlibScanLoop&) = delete;

    void Post(std::function<void()> task) override;
    [[nodiscard]] bool StartClock(uint32_t seconds, std::function<void()> tick) override;
    void Run(double timeoutSeconds) override;
    void Quit() override;
    void Drain() override;

  private:
    static gboolean RunQueued(gpointer data);
    static gboolean Tick(gpointer data);
    static gboolean QuitLoop(gpointer data);
    // Takes the queue and the idle source away under the lock, then runs the tasks.
    void RunTasks();

    GMainContext* context;
    GMainLoop* loop;
    std::mutex lock;
    std::deque<std::function<void()>> tasks; // guarded by lock
    GSource* wake = nullptr;                 // the idle source while one is attached; lock
    std::function<void()> tick;
    uint32_t clockSeconds = 0;
    guint clockSource = 0;
};

} // namespace orvdsc
