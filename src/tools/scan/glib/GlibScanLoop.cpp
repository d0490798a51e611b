#include "tools/scan/glib/GlibScanLoop.h"

#include <glib-unix.h>

#include <cmath>
#include <csignal>

namespace orvdsc {

GlibScanLoop::GlibScanLoop()
    : context(g_main_context_default()), loop(g_main_loop_new(context, FALSE)) {}

GlibScanLoop::~GlibScanLoop() {
    if (clockSource != 0) {
        g_source_remove(clockSource);
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        if (wake != nullptr) {
            g_source_destroy(wake);
            g_source_unref(wake);
        }
    }
    g_main_loop_unref(loop);
}

void GlibScanLoop::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> hold(lock);
    tasks.push_back(std::move(task));
    if (wake == nullptr) {
        // An idle source rather than g_main_context_invoke: that one runs the task on the
        // calling thread whenever it can take the context, which would put the list on two
        // threads.
        wake = g_idle_source_new();
        g_source_set_priority(wake, G_PRIORITY_DEFAULT);
        g_source_set_callback(wake, RunQueued, this, nullptr);
        g_source_attach(wake, context);
    }
}

gboolean GlibScanLoop::RunQueued(gpointer data) {
    static_cast<GlibScanLoop*>(data)->RunTasks();
    return G_SOURCE_REMOVE;
}

void GlibScanLoop::RunTasks() {
    std::deque<std::function<void()>> now;
    {
        std::lock_guard<std::mutex> hold(lock);
        now.swap(tasks);
        if (wake != nullptr) {
            // Also when called from the source's own dispatch: GLib allows a source to be
            // destroyed from its callback, and the next Post attaches a new one.
            g_source_destroy(wake);
            g_source_unref(wake);
            wake = nullptr;
        }
    }
    for (std::function<void()>& task : now) {
        task();
    }
}

bool GlibScanLoop::StartClock(uint32_t seconds, std::function<void()> onTick) {
    tick = std::move(onTick);
    clockSeconds = seconds;
    return true;
}

gboolean GlibScanLoop::Tick(gpointer data) {
    static_cast<GlibScanLoop*>(data)->tick();
    return G_SOURCE_CONTINUE;
}

gboolean GlibScanLoop::QuitLoop(gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_CONTINUE;
}

void GlibScanLoop::Run(double timeoutSeconds) {
    guint interrupt = g_unix_signal_add(SIGINT, QuitLoop, loop);
    guint terminate = g_unix_signal_add(SIGTERM, QuitLoop, loop);
    guint timer = 0;
    if (timeoutSeconds >= 0) {
        // Milliseconds up to some 49 days, whole seconds beyond.
        double milliseconds = std::ceil(timeoutSeconds * 1000);
        timer = milliseconds <= G_MAXUINT
                    ? g_timeout_add(static_cast<guint>(milliseconds), QuitLoop, loop)
                    : g_timeout_add_seconds(static_cast<guint>(timeoutSeconds), QuitLoop, loop);
    }
    if (tick) {
        clockSource = g_timeout_add(clockSeconds * 1000, Tick, this);
        Post([this] { tick(); });
    }
    g_main_loop_run(loop);
    for (guint source : {interrupt, terminate, timer, clockSource}) {
        if (source != 0) {
            g_source_remove(source);
        }
    }
    clockSource = 0;
}

void GlibScanLoop::Quit() {
    g_main_loop_quit(loop);
}

void GlibScanLoop::Drain() {
    RunTasks();
}

} // namespace orvdsc
