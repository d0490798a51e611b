#include "discovery/client/gtk/MainThreadPoster.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace orvdsc {

// Shared between the poster, the posting threads and the pending idle source, so that a
// dispatch that races with Close() or with the poster's destruction finds a valid, closed queue.
struct MainThreadPoster::Queue {
    std::mutex lock;
    std::deque<WindowMessage> messages;
    bool closed = false;
    bool dispatchPending = false;
    GMainContext* context = nullptr;
    Receiver receiver;
    long longestDispatchMicros = 0;
};

namespace {

// Messages are handed over in bounded slices so that a burst from the worker cannot hold the
// main loop for long; what is left is delivered by the next dispatch, still in order.
constexpr gint64 SLICE_MICROS = 20000;

gboolean DispatchQueued(gpointer data) {
    auto& queue = *static_cast<std::shared_ptr<MainThreadPoster::Queue>*>(data);
    const gint64 start = g_get_monotonic_time();
    for (;;) {
        WindowMessage message;
        {
            std::lock_guard<std::mutex> guard(queue->lock);
            if (queue->closed || queue->messages.empty()) {
                queue->dispatchPending = false;
                break;
            }
            if (g_get_monotonic_time() - start > SLICE_MICROS) {
                // Stays pending: the source runs again on the next loop iteration.
                return G_SOURCE_CONTINUE;
            }
            message = std::move(queue->messages.front());
            queue->messages.pop_front();
        }
        queue->receiver(std::move(message));
    }
    const long spent = static_cast<long>(g_get_monotonic_time() - start);
    std::lock_guard<std::mutex> guard(queue->lock);
    if (spent > queue->longestDispatchMicros) {
        queue->longestDispatchMicros = spent;
    }
    return G_SOURCE_REMOVE;
}

void FreeQueueRef(gpointer data) {
    delete static_cast<std::shared_ptr<MainThreadPoster::Queue>*>(data);
}

} // namespace

MainThreadPoster::MainThreadPoster(GMainContext* context, Receiver receiver)
    : queue(std::make_shared<Queue>()) {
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
    if (!queue->dispatchPending) {
        queue->dispatchPending = true;
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, DispatchQueued, new std::shared_ptr<Queue>(queue),
                              FreeQueueRef);
        g_source_attach(source, queue->context);
        g_source_unref(source);
    }
    return true;
}

void MainThreadPoster::Close() {
    std::deque<WindowMessage> dropped;
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->closed = true;
    dropped.swap(queue->messages);
}

long MainThreadPoster::LongestDispatchMicros() const {
    std::lock_guard<std::mutex> guard(queue->lock);
    return queue->longestDispatchMicros;
}

} // namespace orvdsc
