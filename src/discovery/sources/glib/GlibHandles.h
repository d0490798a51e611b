#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace orvdsc {

// Owning handles for the GLib objects the sources keep, so that every reference is released
// exactly once on every path.

struct GObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer block) const noexcept { g_free(block); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// A source attached to a context: destroyed (detached) and released with the handle.
struct GSourceDestroy {
    void operator()(GSource* source) const noexcept {
        g_source_destroy(source);
        g_source_unref(source);
    }
};
using GSourcePtr = std::unique_ptr<GSource, GSourceDestroy>;

// A signal connection that is disconnected with the handle (while the instance lives).
class SignalConnection {
  public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : object(instance), handler(id) {}
    SignalConnection(SignalConnection&& other) noexcept
        : object(other.object), handler(other.handler) {
        other.handler = 0;
    }
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            object = other.object;
            handler = other.handler;
            other.handler = 0;
        }
        return *this;
    }
    ~SignalConnection() { Disconnect(); }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;

    void Disconnect() {
        if (handler != 0 && object != nullptr) {
            g_signal_handler_disconnect(object, handler);
        }
        handler = 0;
    }

  private:
    gpointer object = nullptr;
    gulong handler = 0;
};

// Makes `context` the thread-default main context for the scope: GIO, libsoup and GUPnP bind
// their sockets and timers to the thread-default context at the time an object is created.
class ThreadDefaultContext {
  public:
    explicit ThreadDefaultContext(GMainContext* context) : pushed(context) {
        g_main_context_push_thread_default(pushed);
    }
    ~ThreadDefaultContext() { g_main_context_pop_thread_default(pushed); }
    ThreadDefaultContext(const ThreadDefaultContext&) = delete;
    ThreadDefaultContext& operator=(const ThreadDefaultContext&) = delete;

  private:
    GMainContext* pushed;
};

// Attaches a one-shot or repeating timeout to `context`; the callback is a member call.
template <class Owner, gboolean (Owner::*Callback)()>
GSourcePtr AttachTimeout(GMainContext* context, guint milliseconds, Owner* owner) {
    GSource* source = g_timeout_source_new(milliseconds);
    g_source_set_callback(
        source, [](gpointer data) -> gboolean { return (static_cast<Owner*>(data)->*Callback)(); },
        owner, nullptr);
    g_source_attach(source, context);
    return GSourcePtr(source);
}

} // namespace orvdsc
