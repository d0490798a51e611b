#include "discovery/client/gtk/MainThreadPoster.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace orvdsc {

// Everything the posting threads and the dispatch share is guarded by `lock`. The dispatch's
// callback data is this object itself, fixed at construction on the context's thread, so no
// data crosses threads through the main loop's own (uninstrumented) synchronisation.
struct MainThreadPoster::Queue {
    std::mutex lock;
    std::deque<WindowMessage> messages;
    bool closed = false;
    GSource* pending = nullptr; // the attached dispatch, with a reference of ours
    GMainContext* context = nullptr;
    Receiver receiver;
    long longestDispatchMicros = 0;
};

namespace {

// Messages are handed over in bounded slices so that a burst from the worker cannot hold the
// main loop for long; what is left is delivered by the next dispatch, still in order.
constexpr gint64 SLICE_MICROS = 20000;

gboolean DispatchQueued(gpointer data) {
    auto* queue = static_cast<MainThreadPoster::Queue*>(data);
    const gint64 start = g_get_monotonic_time();
    GSource* finished = nullptr;
    for (;;) {
        WindowMessage message;
        {
            std::lock_guard<std::mutex> guard(queue->lock);
            if (queue->closed || queue->messages.empty()) {
                finished = queue->pending;
                queue->pending = nullptr;
                break;
            }
            if (g_get_monotonic_time() - start > SLICE_MICROS) {
                // Stays attached: the source runs again on the next loop iteration.
                return G_SOURCE_CONTINUE;
            }
            message = std::move(queue->messages.front());
            queue->messages.pop_front();
        }
        queue->receiver(std::move(message));
    }
    const long spent = static_cast<long>(g_get_monotonic_time() - start);
    {
        std::lock_guard<std::mutex> guard(queue->lock);
        if (spent > queue->longestDispatchMicros) {
            queue->longestDispatchMicros = spent;
        }
    }
    if (finished != nullptr) {
        g_source_unref(finished);
    }
    return G_SOURCE_REMOVE;
}

} // namespace

MainThreadPoster::MainThreadPoster(GMainContext* context, Receiver receiver)
    : queue(std::make_unique<Queue>()) {
    queue->context = context != nullptr ? g_main_context_ref(context)
                                        : g_main_context_ref(g_main_context_default());
    queue->receiver = std::move(receiver);
}

MainThreadPoster::~MainThreadPoster() {
    Close();
    g_main_context_unref(queue->context);
}

bool MainThreadPoster::Post(WindowMessage& message) {
    std::lock_guard<std::mutex> guard(queue->lock);
    if (queue->closed) {
        return false;
    }
    queue->messages.push_back(std::move(message));
    if (queue->pending == nullptr) {
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, DispatchQueued, queue.get(), nullptr);
        g_source_attach(source, queue->context);
        queue->pending = source;
    }
    return true;
}

void MainThreadPoster::Close() {
    std::deque<WindowMessage> dropped;
    GSource* pending = nullptr;
    {
        std::lock_guard<std::mutex> guard(queue->lock);
        queue->closed = true;
        dropped.swap(queue->messages);
        pending = queue->pending;
        queue->pending = nullptr;
    }
    if (pending != nullptr) {
        // On the context's thread the dispatch is not running now, so destroying the source
        // guarantees it never runs with the queue gone.
        g_source_destroy(pending);
        g_source_unref(pending);
    }
}

long MainThreadPoster::LongestDispatchMicros() const {
    std::lock_guard<std::mutex> guard(queue->lock);
    return queue->longestDispatchMicros;
}

} // namespace orvdsc
