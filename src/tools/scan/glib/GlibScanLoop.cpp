#include "tools/scan/glib/GlibScanLoop.h"

#include <glib-unix.h>

#include <cmath>
#include <csignal>

namespace orvdsc {

struct GlibScanLoop::Task {
    GlibScanLoop* owner;
    std::function<void()> work;
};

GlibScanLoop::GlibScanLoop()
    : context(g_main_context_default()), loop(g_main_loop_new(context, FALSE)) {}

GlibScanLoop::~GlibScanLoop() {
    if (clockSource != 0) {
        g_source_remove(clockSource);
    }
    g_main_loop_unref(loop);
}

void GlibScanLoop::Post(std::function<void()> task) {
    pending.fetch_add(1);
    // An idle source rather than g_main_context_invoke: that one runs the task on the calling
    // thread whenever it can take the context, which would put the list on two threads.
    GSource* idle = g_idle_source_new();
    g_source_set_priority(idle, G_PRIORITY_DEFAULT);
    g_source_set_callback(idle, RunTask, new Task{this, std::move(task)}, DropTask);
    g_source_attach(idle, context);
    g_source_unref(idle);
}

gboolean GlibScanLoop::RunTask(gpointer data) {
    static_cast<Task*>(data)->work();
    return G_SOURCE_REMOVE;
}

void GlibScanLoop::DropTask(gpointer data) {
    auto* task = static_cast<Task*>(data);
    task->owner->pending.fetch_sub(1);
    delete task;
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
    while (pending.load() > 0) {
        g_main_context_iteration(context, TRUE);
    }
}

} // namespace orvdsc
