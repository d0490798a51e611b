#pragma once

#include <glib.h>

#include <atomic>
#include <functional>
#include <memory>

#include "tools/scan/ScanLoop.h"

namespace orvdsc {

// The loop of a scanner with the DNS-SD and SSDP sources: a GMainLoop on the global default
// context, which the sources need (GSSDP attaches its timers to the thread-default context of
// the moment, and the main thread's is the global default). A posted task goes into that
// context as an idle source of default priority, so tasks run in the order posted; it is never
// run on the posting thread, even when no thread iterates the context at that moment. SIGINT
// and SIGTERM end Run through GLib's own signal sources, so they are not held.
class GlibScanLoop final : public ScanLoop {
  public:
    GlibScanLoop();
    ~GlibScanLoop() override;
    GlibScanLoop(const GlibScanLoop&) = delete;
    GlibScanLoop& operator=(const GlibScanLoop&) = delete;

    void Post(std::function<void()> task) override;
    bool StartClock(uint32_t seconds, std::function<void()> tick) override;
    void Run(double timeoutSeconds) override;
    void Quit() override;
    void Drain() override;

  private:
    struct Task;
    static gboolean RunTask(gpointer data);
    static void DropTask(gpointer data);
    static gboolean Tick(gpointer data);
    static gboolean QuitLoop(gpointer data);

    GMainContext* context;
    GMainLoop* loop;
    std::atomic<uint64_t> pending{0}; // tasks posted and not yet run or dropped
    std::function<void()> tick;
    uint32_t clockSeconds = 0;
    guint clockSource = 0;
};

} // namespace orvdsc
