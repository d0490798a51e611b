/*
 * Runs one asynchronous GET with libsoup and GIO. The constructor sends the request; OnSent checks
 * the status and the announced length; ReadMore and OnRead then loop over fixed-size reads until
 * end of stream, the size bound or an error. Each pending callback holds a heap-allocated
 * shared_ptr to State, so State outlives the fetch object while I/O is in flight. A one-shot timer
 * cancels the shared cancellable at the deadline, and the fetch object's destructor clears `done`
 * and cancels.
 */
#include "discovery/sources/glib/DescriptionFetch.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "discovery/sources/glib/GlibHandles.h"

namespace orvdsc {

// Shared by the fetch and its pending callbacks: a callback that finds `done` empty belongs to a
// fetch that was destroyed or has finished, and only releases what it got.
struct DescriptionFetch::State {
    SoupSession* session = nullptr;
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> stream;
    GSourcePtr deadline;
    std::string body;
    std::size_t maxBytes = 0;
    Done done;

    // Clears the timer and the stream first. `done` is moved out and emptied before the call, so
    // it runs at most once, and any callback that arrives during or after the call finds `done`
    // empty. The body is handed over only on success.
    void Finish(bool ok) {
        deadline.reset();
        stream.reset();
        Done call = std::move(done);
        done = nullptr;
        if (call) {
            call(ok, ok ? std::move(body) : std::string());
        }
    }
};

namespace {

using StateRef = std::shared_ptr<DescriptionFetch::State>;

constexpr gsize READ_PIECE = 16384;

void ReadMore(const StateRef& state);

void OnRead(GObject* stream, GAsyncResult* result, gpointer data) {
    // Takes ownership of the StateRef allocated in ReadMore, which keeps State alive for this call
    // and frees the reference on return.
    std::unique_ptr<StateRef> holder(static_cast<StateRef*>(data));
    StateRef& state = *holder;
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, &error);
    GErrorPtr errorOwner(error);
    if (!state->done) {
        if (bytes != nullptr) {
            g_bytes_unref(bytes);
        }
        return;
    }
    // A null result covers read errors, including the cancellation made by the deadline or the
    // destructor.
    if (bytes == nullptr) {
        state->Finish(false);
        return;
    }
    gsize size = 0;
    const auto* data_ = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // A zero-length read is the end of the stream, so the body is complete.
    if (size == 0) {
        g_bytes_unref(bytes);
        state->Finish(true);
        return;
    }
    state->body.append(data_, size);
    g_bytes_unref(bytes);
    // Checked after each whole piece: with maxBytes 20000, two full pieces make 32768 bytes and
    // the fetch fails.
    if (state->body.size() > state->maxBytes) {
        state->Finish(false);
        return;
    }
    ReadMore(state);
}

void ReadMore(const StateRef& state) {
    // Always a whole piece: the chunked decoder cannot serve reads shorter than its own framing,
    // and the body is checked against the bound after each piece.
    g_input_stream_read_bytes_async(state->stream.get(), READ_PIECE, G_PRIORITY_DEFAULT,
                                    state->cancellable.get(), OnRead, new StateRef(state));
}

void OnSent(GObject* session, GAsyncResult* result, gpointer data) {
    std::unique_ptr<StateRef> holder(static_cast<StateRef*>(data));
    StateRef& state = *holder;
    GError* error = nullptr;
    GObjectPtr<GInputStream> stream(
        soup_session_send_finish(SOUP_SESSION(session), result, &error));
    GErrorPtr errorOwner(error);
    if (!state->done) {
        return;
    }
    // Fails on a missing stream (a send error or cancellation) and on any status outside 2xx, so a
    // redirect response fails here.
    if (!stream || !SOUP_STATUS_IS_SUCCESSFUL(soup_message_get_status(state->message.get()))) {
        state->Finish(false);
        return;
    }
    SoupMessageHeaders* headers = soup_message_get_response_headers(state->message.get());
    goffset announced = soup_message_headers_get_content_length(headers);
    // A missing or zero length skips this early check; OnRead still enforces the bound while
    // reading.
    if (announced > 0 && static_cast<guint64>(announced) > state->maxBytes) {
        state->Finish(false);
        return;
    }
    // Kept in State so that later reads use it; Finish releases it.
    state->stream = std::move(stream);
    ReadMore(state);
}

gboolean OnDeadline(gpointer data) {
    // Only cancels: the pending send or read then ends with an error, and its callback finishes
    // with false unless `done` was already cleared.
    auto* state = static_cast<DescriptionFetch::State*>(data);
    g_cancellable_cancel(state->cancellable.get());
    return G_SOURCE_REMOVE;
}

} // namespace

DescriptionFetch::DescriptionFetch(SoupSession* session, GMainContext* context,
                                   const std::string& url, std::size_t maxBytes,
                                   unsigned deadlineSeconds, Done done)
    : state(std::make_shared<State>()) {
    state->session = session;
    state->maxBytes = maxBytes;
    state->done = std::move(done);
    state->message.reset(soup_message_new(SOUP_METHOD_GET, url.c_str()));
    // soup_message_new gives null for a URL it cannot parse.
    if (!state->message) {
        // Reported from the main loop, as every other result, never from the constructor.
        GSource* idle = g_idle_source_new();
        g_source_set_callback(
            idle,
            [](gpointer data) -> gboolean {
                // A copy is taken because Finish may run `done`, which may destroy the fetch
                // together with this idle source and its data.
                StateRef keep = *static_cast<StateRef*>(data); // the call may end the fetch
                keep->Finish(false);
                return G_SOURCE_REMOVE;
            },
            new StateRef(state), [](gpointer data) { delete static_cast<StateRef*>(data); });
        g_source_attach(idle, context);
        // Held in `deadline`, like the timer, so Finish and the destructor release it as well.
        state->deadline.reset(idle);
        return;
    }
    soup_message_add_flags(state->message.get(), SOUP_MESSAGE_NO_REDIRECT);
    GSource* deadline = g_timeout_source_new_seconds(deadlineSeconds);
    // No destroy notify: the timer holds a plain pointer to State, not a counted reference.
    g_source_set_callback(deadline, OnDeadline, state.get(), nullptr);
    g_source_attach(deadline, context);
    state->deadline.reset(deadline);
    ThreadDefaultContext scope(context);
    soup_session_send_async(session, state->message.get(), G_PRIORITY_DEFAULT,
                            state->cancellable.get(), OnSent, new StateRef(state));
}

DescriptionFetch::~DescriptionFetch() {
    // Cleared first, so any callback still pending finds `done` empty and delivers nothing.
    state->done = nullptr;
    state->deadline.reset();
    g_cancellable_cancel(state->cancellable.get());
}

SoupSession* DescriptionFetch::NewSession(unsigned ioTimeoutSeconds) {
    // A simple resolver with no default proxy, so every request connects directly; the session
    // takes its own reference, so `direct` may be released on return.
    GObjectPtr<GProxyResolver> direct(g_simple_proxy_resolver_new(nullptr, nullptr));
    return soup_session_new_with_options("timeout", ioTimeoutSeconds, "idle-timeout", 30u,
                                         "max-conns", 16, "max-conns-per-host", 2, "proxy-resolver",
                                         direct.get(), "user-agent", "orvdsc", nullptr);
}

} // namespace orvdsc
