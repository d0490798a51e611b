/*
 * Times bare lookups that bypass the discovery sources: one Avahi service resolve and one HTTP
 * GET, each measured from its request to its callback in milliseconds. Each lookup shares a stack
 * Answer with its callback through the user-data pointer. The waiting function spins the default
 * main context with RunUntil until the callback marks the Answer done or the wait gives up.
 * BareRoundTrip picks the lookup for a source and wraps it in a RoundTrip that can be called
 * repeatedly for samples.
 */
#include "BareLookups.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-glib/glib-watch.h>
#include <libsoup/soup.h>
#include <net/if.h>

#include "BenchWorld.h"
#include "discovery/sources/glib/DescriptionFetch.h"
#include "discovery/sources/glib/GlibHandles.h"
#include "sources/LoopWait.h"

namespace orvdsc::test {
namespace {

// Written by a callback and read by the function that waits on it; it lives on that function's
// stack, so no callback may reach it after that function returns.
struct Answer {
    bool done = false;
    bool ok = false;
    gint64 at = 0;
};

void OnResolved(AvahiServiceResolver* /*resolver*/, AvahiIfIndex /*interface*/,
                AvahiProtocol /*protocol*/, AvahiResolverEvent event, const char* /*name*/,
                const char* /*type*/, const char* /*domain*/, const char* /*hostName*/,
                const AvahiAddress* /*address*/, uint16_t /*port*/, AvahiStringList* /*txt*/,
                AvahiLookupResultFlags /*flags*/, void* data) {
    auto* answer = static_cast<Answer*>(data);
    // A resolver can report more than once; only its first event sets the time and outcome, so a
    // later event never moves the stamp.
    if (!answer->done) {
        answer->at = g_get_monotonic_time();
        answer->done = true;
        answer->ok = event == AVAHI_RESOLVER_FOUND;
    }
}

void OnFetched(GObject* session, GAsyncResult* result, gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    // The body has already been read in full when this runs, so the stamp covers the whole
    // transfer.
    answer->at = g_get_monotonic_time();
    GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(session), result, nullptr);
    SoupMessage* message = soup_session_get_async_result_message(SOUP_SESSION(session), result);
    // A failed or cancelled send leaves the body null, so ok stays false; a 200 with an empty body
    // also counts as a failure.
    answer->ok = body != nullptr && g_bytes_get_size(body) > 0 && message != nullptr &&
                 soup_message_get_status(message) == SOUP_STATUS_OK;
    if (body != nullptr) {
        g_bytes_unref(body);
    }
    answer->done = true;
}

} // namespace

PlainAvahiClient::PlainAvahiClient() {
    // The poll ties Avahi to the default main context, so the client only makes progress while
    // that context runs; it must outlive the client.
    poll = avahi_glib_poll_new(g_main_context_default(), G_PRIORITY_DEFAULT);
    int error = 0;
    // On failure the client stays null and the error is dropped; Running then reports false and
    // every resolve gives nothing.
    client = avahi_client_new(avahi_glib_poll_get(poll), static_cast<AvahiClientFlags>(0), nullptr,
                              nullptr, &error);
}

PlainAvahiClient::~PlainAvahiClient() {
    if (client != nullptr) {
        // The client is freed before the poll it was built on.
        avahi_client_free(client);
    }
    avahi_glib_poll_free(poll);
}

bool PlainAvahiClient::Running() const {
    // The client connects asynchronously, so this only turns true after the main context has run
    // for a while.
    return client != nullptr && avahi_client_get_state(client) == AVAHI_CLIENT_S_RUNNING;
}

std::optional<double> PlainAvahiClient::ResolveMs(const std::string& interfaceName,
                                                  const std::string& name,
                                                  const std::string& type) {
    if (!Running()) {
        return std::nullopt;
    }
    Answer answer;
    const gint64 start = g_get_monotonic_time();
    AvahiServiceResolver* resolver = avahi_service_resolver_new(
        client, static_cast<AvahiIfIndex>(if_nametoindex(interfaceName.c_str())), AVAHI_PROTO_INET,
        name.c_str(), type.c_str(), "local", AVAHI_PROTO_INET, static_cast<AvahiLookupFlags>(0),
        &OnResolved, &answer);
    if (resolver == nullptr) {
        return std::nullopt;
    }
    // A timeout leaves done and ok false, so the result is nothing; freeing the resolver before
    // returning stops any later event from reaching the dead Answer.
    RunUntil(
        g_main_context_default(), [&] { return answer.done; }, 10);
    avahi_service_resolver_free(resolver);
    if (!answer.ok) {
        return std::nullopt;
    }
    // Monotonic microseconds to milliseconds: start 1000000 and at 1002500 give 2.5 ms.
    return static_cast<double>(answer.at - start) / 1000.0;
}

std::optional<double> PlainFetchMs(const std::string& url) {
    // A fresh session per call, so a fetch never reuses a connection left open by an earlier one.
    GObjectPtr<SoupSession> session(DescriptionFetch::NewSession(10));
    Answer answer;
    const gint64 start = g_get_monotonic_time();
    GObjectPtr<SoupMessage> message(soup_message_new("GET", url.c_str()));
    if (!message) {
        return std::nullopt;
    }
    GObjectPtr<GCancellable> cancel(g_cancellable_new());
    soup_session_send_and_read_async(session.get(), message.get(), G_PRIORITY_DEFAULT, cancel.get(),
                                     &OnFetched, &answer);
    if (!RunUntil(
            g_main_context_default(), [&] { return answer.done; }, 10)) {
        // The callback still comes, cancelled, and must find the answer alive.
        g_cancellable_cancel(cancel.get());
        RunUntil(
            g_main_context_default(), [&] { return answer.done; }, 10);
        return std::nullopt;
    }
    if (!answer.ok) {
        return std::nullopt;
    }
    return static_cast<double>(answer.at - start) / 1000.0;
}

std::optional<RoundTrip> BareRoundTrip(ServiceSource source, PlainAvahiClient& avahi) {
    if (source == ServiceSource::Ssdp) {
        const std::string url = World().ssdpDescription;
        // The URL is captured by value, so the round trip does not depend on the world object
        // later.
        return RoundTrip([url] { return PlainFetchMs(url); });
    }
    // Only the DNS-SD lookup needs the Avahi client, so only it waits for the connection.
    if (!RunUntil(
            g_main_context_default(), [&] { return avahi.Running(); }, 10)) {
        return std::nullopt;
    }
    const std::string name = World().dnsSdName;
    // `avahi` is captured by reference and must outlive the returned round trip.
    return RoundTrip([&avahi, name] { return avahi.ResolveMs("d0", name, "_http._tcp"); });
}

} // namespace orvdsc::test
