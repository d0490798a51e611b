/*
 * Turns Avahi service discovery into ServiceRecords for a ServiceSink, all on one GLib main
 * context. Connect makes an Avahi client through a GLib poll adapter. While the daemon runs, one
 * IPv4 browser per configured type reports services, and each new service gets a resolver. A
 * resolved service becomes a record only after its address, scheme, port and path pass the checks.
 * `services` maps each key to its resolver and its last delivered record, so repeats are ignored,
 * changes go out as changes, and a delivered record is removed when its service, its resolution or
 * the daemon goes away.
 */
#include "discovery/sources/glib/DnsSdSource.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-glib/glib-watch.h>
#include <net/if.h>

#include <algorithm>
#include <map>
#include <optional>

#include "discovery/sources/SourceProbe.h"
#include "discovery/sources/TxtAttributes.h"
#include "discovery/sources/glib/GlibHandles.h"

namespace orvdsc {
namespace {

struct PollFree {
    void operator()(AvahiGLibPoll* poll) const noexcept { avahi_glib_poll_free(poll); }
};
struct ClientFree {
    void operator()(AvahiClient* client) const noexcept { avahi_client_free(client); }
};
struct BrowserFree {
    void operator()(AvahiServiceBrowser* browser) const noexcept {
        avahi_service_browser_free(browser);
    }
};
struct ResolverFree {
    void operator()(AvahiServiceResolver* resolver) const noexcept {
        avahi_service_resolver_free(resolver);
    }
};
using ResolverPtr = std::unique_ptr<AvahiServiceResolver, ResolverFree>;

std::string InterfaceName(AvahiIfIndex index) {
    char name[IF_NAMESIZE + 1] = {};
    // AVAHI_IF_UNSPEC and other negative indexes have no name; an index the system does not know
    // also gives an empty name.
    if (index < 0 || if_indextoname(static_cast<unsigned>(index), name) == nullptr) {
        return std::string();
    }
    return name;
}

// Identity of a service: where it was heard and its full name. The name comes last and the
// domain carries its length, so that no two services share a key.
std::string ServiceKey(AvahiIfIndex interface, const char* type, const char* domain,
                       const char* name) {
    std::string domainText = domain != nullptr ? domain : "";
    // Interface 2, "_http._tcp", "local" and "Office printer" give "2/_http._tcp/5:local/Office
    // printer"; the length prefix fixes where the domain ends even when the domain or the name
    // holds a '/'.
    return std::to_string(interface) + '/' + (type != nullptr ? type : "") + '/' +
           std::to_string(domainText.size()) + ':' + domainText + '/' +
           (name != nullptr ? name : "");
}

} // namespace

struct DnsSdSource::Impl {
    struct Service {
        ResolverPtr resolver;
        std::optional<ServiceRecord> delivered;
    };

    Impl(GMainContext* mainContext, ServiceSink& serviceSink, DnsSdOptions sourceOptions)
        : context(mainContext), sink(serviceSink), options(std::move(sourceOptions)) {}

    ~Impl() {
        // Resolvers and browsers belong to the client: free them first.
        services.clear();
        browsers.clear();
        // The client goes before the poll adapter it runs on.
        client.reset();
        poll.reset();
    }

    void Connect() {
        // Connect may run from the retry timer itself, so the handle is released before anything
        // else.
        retry.reset();
        if (!poll) {
            // The adapter is made once and kept across reconnects; only the client is replaced.
            poll.reset(avahi_glib_poll_new(context, G_PRIORITY_DEFAULT));
        }
        if (!poll) {
            Report(SourceState::Failed, "no memory for the main loop adapter");
            return;
        }
        int error = 0;
        // With AVAHI_CLIENT_NO_FAIL the client is made even while the daemon is absent, and it
        // waits in the connecting state. A null result is a failure beyond that, so a retry is
        // timed.
        AvahiClient* made = avahi_client_new(avahi_glib_poll_get(poll.get()), AVAHI_CLIENT_NO_FAIL,
                                             &Impl::OnClientState, this, &error);
        if (made == nullptr) {
            Report(SourceState::Unavailable,
                   std::string("cannot reach the Avahi daemon: ") + avahi_strerror(error));
            ScheduleRetry();
            return;
        }
        client.reset(made);
    }

    void ScheduleRetry() {
        // retrySeconds is converted to milliseconds: 5 gives 5000.
        retry = AttachTimeout<Impl, &Impl::OnRetry>(context, options.retrySeconds * 1000u, this);
    }

    // Both timers are one-shot: releasing the handle inside the callback is safe, the main loop
    // holds the source while it dispatches.
    gboolean OnRetry() {
        Connect();
        return G_SOURCE_REMOVE;
    }

    gboolean OnReconnect() {
        // Dropped first, so a later failure finds `reconnect` empty and can schedule a new one.
        reconnect.reset();
        DropAll();
        // The failed client is freed here, outside its own callback, before Connect makes a new
        // one.
        client.reset();
        Connect();
        return G_SOURCE_REMOVE;
    }

    static void OnClientState(AvahiClient* changed, AvahiClientState state, void* data) {
        static_cast<Impl*>(data)->ClientState(changed, state);
    }

    void ClientState(AvahiClient* changed, AvahiClientState state) {
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
        case AVAHI_CLIENT_S_REGISTERING:
        case AVAHI_CLIENT_S_COLLISION:
            // Browsers are made once per running client. After DropAll empties them, the next
            // running state browses anew.
            if (browsers.empty()) {
                Browse(changed);
            }
            // Running is reported only when browsing started; a failed Browse has already reported
            // Unavailable.
            if (!browsers.empty()) {
                Report(SourceState::Running, "daemon running");
            }
            break;
        case AVAHI_CLIENT_CONNECTING:
            // The client waits here for the daemon to come back; everything delivered is withdrawn
            // in the meantime.
            DropAll();
            Report(SourceState::Unavailable, "daemon not running");
            break;
        case AVAHI_CLIENT_FAILURE: {
            int error = avahi_client_errno(changed);
            DropAll();
            Report(SourceState::Unavailable, std::string("daemon lost: ") + avahi_strerror(error));
            // The client cannot be freed inside its own callback: a new one is made from the
            // main loop, waiting for the daemon again.
            if (!reconnect) {
                // A zero-delay timer that runs on a later main loop iteration; while `reconnect`
                // is set, repeated failures do not stack timers.
                reconnect = AttachTimeout<Impl, &Impl::OnReconnect>(context, 0, this);
            }
            break;
        }
        }
    }

    void Browse(AvahiClient* running) {
        for (const std::string& type : options.serviceTypes) {
            // AVAHI_IF_UNSPEC browses on every interface, and AVAHI_PROTO_INET limits browsing to
            // IPv4.
            AvahiServiceBrowser* browser = avahi_service_browser_new(
                running, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, type.c_str(), nullptr,
                static_cast<AvahiLookupFlags>(0), &Impl::OnBrowse, this);
            if (browser == nullptr) {
                // One failure frees the browsers already made in this round, so the next running
                // state tries all types together.
                browsers.clear();
                Report(SourceState::Unavailable, std::string("cannot browse: ") +
                                                     avahi_strerror(avahi_client_errno(running)));
                return;
            }
            browsers.emplace_back(browser);
        }
    }

    static void OnBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interface,
                         AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                         const char* type, const char* domain, AvahiLookupResultFlags /*flags*/,
                         void* data) {
        static_cast<Impl*>(data)->Browsed(browser, interface, protocol, event, name, type, domain);
    }

    void Browsed(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                 AvahiBrowserEvent event, const char* name, const char* type, const char* domain) {
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            std::string key = ServiceKey(interface, type, domain, name);
            // A repeated announcement for a tracked key is ignored, even when that key's record
            // was withdrawn.
            if (services.count(key) != 0) {
                return;
            }
            // Noted and counted before the cap check, so a service dropped over the cap still
            // counts as announced.
            NoteFirstHeard(ServiceSource::DnsSd, key);
            ++counters.announced;
            // The cap counts tracked services, delivered or not: with maxRecords 64 and 64
            // tracked, the 65th is dropped and counted.
            if (services.size() >= options.limits.maxRecords) {
                ++counters.overCap;
                return;
            }
            AvahiClient* owner = avahi_service_browser_get_client(browser);
            AvahiServiceResolver* resolver = avahi_service_resolver_new(
                owner, interface, protocol, name, type, domain, AVAHI_PROTO_INET,
                static_cast<AvahiLookupFlags>(0), &Impl::OnResolve, this);
            if (resolver == nullptr) {
                ++counters.lookupFailed;
                return;
            }
            // An entry is made only once a resolver exists, so a failed resolver leaves no entry
            // and a later NEW tries again.
            services[key].resolver.reset(resolver);
            break;
        }
        case AVAHI_BROWSER_REMOVE: {
            auto found = services.find(ServiceKey(interface, type, domain, name));
            if (found == services.end()) {
                return;
            }
            // The record is moved out and the entry erased, which frees its resolver, before the
            // sink hears of the removal.
            std::optional<ServiceRecord> delivered = std::move(found->second.delivered);
            services.erase(found);
            if (delivered) {
                ++counters.removed;
                sink.OnServiceRemoved(*delivered);
            }
            break;
        }
        case AVAHI_BROWSER_FAILURE:
            // The existing browsers are kept; only the reported status changes.
            Report(SourceState::Unavailable, std::string("browsing failed: ") +
                                                 avahi_strerror(avahi_client_errno(
                                                     avahi_service_browser_get_client(browser))));
            break;
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
        }
    }

    static void OnResolve(AvahiServiceResolver* /*resolver*/, AvahiIfIndex interface,
                          AvahiProtocol /*protocol*/, AvahiResolverEvent event, const char* name,
                          const char* type, const char* domain, const char* /*hostName*/,
                          const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                          AvahiLookupResultFlags /*flags*/, void* data) {
        auto* self = static_cast<Impl*>(data);
        // Found by key, not by resolver pointer, so a reply for a service erased in the meantime
        // is ignored.
        auto found = self->services.find(ServiceKey(interface, type, domain, name));
        if (found == self->services.end()) {
            return;
        }
        if (event == AVAHI_RESOLVER_FOUND) {
            self->Resolved(found->second, found->first, interface, name, type, address, port, txt);
        } else {
            // A failed resolution withdraws what was shown but keeps the entry tracked, so a
            // repeated NEW does not make a second resolver.
            ++self->counters.lookupFailed;
            self->Withdraw(found->second);
        }
    }

    void Resolved(Service& service, const std::string& key, AvahiIfIndex interface,
                  const char* name, const char* type, const AvahiAddress* address, uint16_t port,
                  AvahiStringList* txt) {
        // A missing or non-IPv4 address also withdraws any record delivered earlier for this
        // service.
        if (address == nullptr || address->proto != AVAHI_PROTO_INET) {
            ++counters.notIpv4;
            Withdraw(service);
            return;
        }
        ServiceRecord record;
        record.source = ServiceSource::DnsSd;
        record.key = key;
        record.address = address->data.ipv4.address;
        // Only the exact type "_https._tcp" gives https; every other type is treated as http.
        record.scheme = std::string(type) == "_https._tcp" ? "https" : "http";
        record.port = port;
        record.descr = BoundedText(name != nullptr ? name : "", options.limits.maxField);
        record.interfaceName = BoundedText(InterfaceName(interface), options.limits.maxField);

        // The library hands the TXT strings over last first: turn them back into the service's
        // order, in which the first of two equal keys counts.
        std::vector<std::string_view> strings;
        for (AvahiStringList* item = txt; item != nullptr;
             item = avahi_string_list_get_next(item)) {
            strings.emplace_back(reinterpret_cast<const char*>(avahi_string_list_get_text(item)),
                                 avahi_string_list_get_size(item));
        }
        // TXT "path=/a" then "path=/b" arrive as /b, /a; after the reversal, TxtPath returns "/a".
        std::reverse(strings.begin(), strings.end());
        // The attributes are built before the checks, so cuts made here count into attributesCut
        // even when the record is rejected later.
        record.attributes.reset(TxtAttributes(strings, options.limits, counters.attributesCut));

        // Checks stop at the first failure: the scheme, then port 0, then the TXT "path" ("/" when
        // there is none), which CleanPath writes into record.path.
        UrlVerdict verdict = UrlVerdict::Ok;
        if (!SchemeIsAllowed(options.schemes, record.scheme)) {
            verdict = UrlVerdict::SchemeNotListed;
        } else if (port == 0) {
            verdict = UrlVerdict::BadPort;
        } else {
            const char* path = TxtPath(record.attributes.get());
            verdict = CleanPath(path != nullptr ? path : "/", options.limits, record.path);
        }
        if (verdict != UrlVerdict::Ok) {
            CountVerdict(counters, verdict);
            Withdraw(service);
            return;
        }
        Deliver(service, std::move(record));
    }

    void Deliver(Service& service, ServiceRecord record) {
        // The first delivery is an add. Later ones go out only when SameContent reports a
        // difference, so an identical re-resolution sends nothing.
        if (!service.delivered) {
            service.delivered = std::move(record);
            ++counters.added;
            sink.OnServiceAdded(*service.delivered);
        } else if (!service.delivered->SameContent(record)) {
            service.delivered = std::move(record);
            ++counters.changed;
            sink.OnServiceChanged(*service.delivered);
        }
    }

    // The service stays tracked (its browser may still report it) but shows nothing.
    void Withdraw(Service& service) {
        if (!service.delivered) {
            return;
        }
        // Moved out and cleared before the sink call, so the service already shows nothing while
        // the sink runs.
        ServiceRecord gone = std::move(*service.delivered);
        service.delivered.reset();
        ++counters.removed;
        sink.OnServiceRemoved(gone);
    }

    // Forgets every service, removing what was delivered: the daemon is gone.
    void DropAll() {
        std::map<std::string, Service> old;
        // Swapped into a local map, so `services` is empty while the sink is called for each
        // removal.
        old.swap(services);
        browsers.clear();
        for (auto& [key, service] : old) {
            // The resolver is freed before its record is withdrawn.
            service.resolver.reset();
            Withdraw(service);
        }
    }

    void Report(SourceState state, std::string detail) {
        // The same state and detail are not sent twice. `reported` covers the first report,
        // because lastState starts as Running.
        if (reported && state == lastState && detail == lastDetail) {
            return;
        }
        reported = true;
        lastState = state;
        lastDetail = detail;
        sink.OnSourceStatus(SourceStatus{ServiceSource::DnsSd, state, std::move(detail)});
    }

    GMainContext* context;
    ServiceSink& sink;
    DnsSdOptions options;
    SourceCounters counters;
    std::unique_ptr<AvahiGLibPoll, PollFree> poll;
    std::unique_ptr<AvahiClient, ClientFree> client;
    std::vector<std::unique_ptr<AvahiServiceBrowser, BrowserFree>> browsers;
    std::map<std::string, Service> services;
    GSourcePtr retry;
    GSourcePtr reconnect;
    bool reported = false;
    SourceState lastState = SourceState::Running;
    std::string lastDetail;
};

DnsSdSource::DnsSdSource(GMainContext* context, ServiceSink& sink, DnsSdOptions options)
    : impl(std::make_unique<Impl>(context, sink, std::move(options))) {}

DnsSdSource::~DnsSdSource() = default;

void DnsSdSource::Start() {
    // Start only connects; results arrive later through callbacks on the context.
    impl->Connect();
}

const SourceCounters& DnsSdSource::Counters() const {
    return impl->counters;
}

std::size_t DnsSdSource::TrackedCount() const {
    // Counts tracked services, including withdrawn ones and those still resolving.
    return impl->services.size();
}

} // namespace orvdsc
