/*
 * Turns SSDP root-device announcements into service records: Start creates a GUPnP context
 * manager, and each per-interface context it announces becomes a Link with its own GSSDP browser
 * for "upnp:rootdevice". Announcements are keyed by interface name and device UDN in the devices
 * map. A location on the link's subnet starts a DescriptionFetch, and Fetched parses the result,
 * checks the presentation URL against the announcing address and passes the record to Deliver.
 * Byebye, a lost interface, a rejected new location and a failed fetch all go through Withdraw.
 * Nothing is searched until Start is called.
 */
#include "discovery/sources/glib/SsdpSource.h"

#include <libgssdp/gssdp.h>
#include <libgupnp/gupnp.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <map>
#include <optional>

#include "discovery/sources/SourceProbe.h"
#include "discovery/sources/glib/DescriptionFetch.h"
#include "discovery/sources/glib/DeviceDescription.h"
#include "discovery/sources/glib/GlibHandles.h"

namespace orvdsc {
namespace {

// "uuid:device-UUID" from "uuid:device-UUID::upnp:rootdevice".
std::string UdnOf(const char* usn) {
    // A null USN gives an empty UDN; with no "::" find returns npos and substr keeps the whole
    // text, so "uuid:abc::upnp:rootdevice" gives "uuid:abc" and "uuid:abc" stays as it is.
    std::string text = usn != nullptr ? usn : "";
    return text.substr(0, text.find("::"));
}

} // namespace

struct SsdpSource::Impl {
    struct Link; // one GUPnP context: one interface

    // One tracked root device: link points at a Link owned by links, and RemoveLink erases a
    // link's devices before the Link itself; delivered holds the last record given to the sink and
    // is empty until a fetch succeeds.
    struct Device {
        Link* link = nullptr;
        std::string location;
        uint32_t address = 0;
        std::unique_ptr<DescriptionFetch> fetch;
        std::optional<ServiceRecord> delivered;
    };

    // Its address is the user data of both browser signals, so it lives in a unique_ptr that keeps
    // it in place while the map changes; members are destroyed in reverse order, so the signals
    // are disconnected before the browser and context are released.
    struct Link {
        Impl* owner = nullptr;
        GObjectPtr<GUPnPContext> context;
        GObjectPtr<GSSDPResourceBrowser> browser;
        SignalConnection available;
        SignalConnection unavailable;
        std::string interfaceName;
        GObjectPtr<GInetAddressMask> subnet;
    };

    Impl(GMainContext* mainContext, ServiceSink& serviceSink, SsdpOptions sourceOptions)
        : context(mainContext), sink(serviceSink), options(std::move(sourceOptions)) {}

    // Devices go first so their fetches end before the session does; the manager's signals are
    // disconnected before links and manager are released, so no context signal reaches this Impl
    // during teardown; clear sends nothing to the sink.
    ~Impl() {
        devices.clear();
        contextAvailable.Disconnect();
        contextUnavailable.Disconnect();
        links.clear();
        manager.reset();
        session.reset();
    }

    void Start() {
        // Pushed so the session, the manager and the sources they create belong to context rather
        // than to whatever context was thread-default.
        ThreadDefaultContext scope(context);
        // A fetchSeconds of 0 becomes 1 here and for every fetch below.
        session.reset(DescriptionFetch::NewSession(std::max(1u, options.fetchSeconds)));
        manager.reset(
            gupnp_context_manager_create_full(GSSDP_UDA_VERSION_1_0, G_SOCKET_FAMILY_IPV4, 0));
        // With names given, only those interfaces get contexts; otherwise the manager's filter is
        // left untouched.
        if (!options.interfaces.empty()) {
            GUPnPContextFilter* filter = gupnp_context_manager_get_context_filter(manager.get());
            for (const std::string& name : options.interfaces) {
                gupnp_context_filter_add_entry(filter, name.c_str());
            }
            gupnp_context_filter_set_enabled(filter, TRUE);
        }
        // Connected after the filter is set up; each context then reaches AddLink or RemoveLink
        // with this Impl as data.
        contextAvailable = SignalConnection(
            manager.get(), g_signal_connect(manager.get(), "context-available",
                                            G_CALLBACK(&Impl::OnContextAvailable), this));
        contextUnavailable = SignalConnection(
            manager.get(), g_signal_connect(manager.get(), "context-unavailable",
                                            G_CALLBACK(&Impl::OnContextUnavailable), this));
        // Running is reported as soon as the signals are connected, before any interface has
        // appeared.
        Report(SourceState::Running, "searching");
    }

    static void OnContextAvailable(GUPnPContextManager* /*manager*/, GUPnPContext* gupnpContext,
                                   gpointer data) {
        static_cast<Impl*>(data)->AddLink(gupnpContext);
    }

    static void OnContextUnavailable(GUPnPContextManager* /*manager*/, GUPnPContext* gupnpContext,
                                     gpointer data) {
        static_cast<Impl*>(data)->RemoveLink(gupnpContext);
    }

    void AddLink(GUPnPContext* gupnpContext) {
        // The browser created below binds its sources to the thread-default context, so context is
        // pushed again for this callback.
        ThreadDefaultContext scope(context);
        auto link = std::make_unique<Link>();
        link->owner = this;
        // The link holds its own reference to the context and releases it when erased.
        link->context.reset(GUPNP_CONTEXT(g_object_ref(gupnpContext)));
        GSSDPClient* client = GSSDP_CLIENT(gupnpContext);
        const char* name = gssdp_client_get_interface(client);
        link->interfaceName = BoundedText(name != nullptr ? name : "", options.limits.maxField);
        // subnet takes ownership of the returned mask; when it is null, OnLink rejects every
        // address on this link.
        link->subnet.reset(gssdp_client_get_address_mask(client));
        link->browser.reset(gssdp_resource_browser_new(client, "upnp:rootdevice"));
        link->available =
            SignalConnection(link->browser.get(),
                             g_signal_connect(link->browser.get(), "resource-available",
                                              G_CALLBACK(&Impl::OnResourceAvailable), link.get()));
        link->unavailable = SignalConnection(
            link->browser.get(),
            g_signal_connect(link->browser.get(), "resource-unavailable",
                             G_CALLBACK(&Impl::OnResourceUnavailable), link.get()));
        gssdp_resource_browser_set_active(link->browser.get(), TRUE);
        links[gupnpContext] = std::move(link);
    }

    // An unknown context is ignored; each Device of this link is erased and withdrawn before the
    // Link it points at is destroyed.
    void RemoveLink(GUPnPContext* gupnpContext) {
        auto found = links.find(gupnpContext);
        if (found == links.end()) {
            return;
        }
        Link* link = found->second.get();
        for (auto it = devices.begin(); it != devices.end();) {
            if (it->second.link == link) {
                // Moved out and erased first, so the sink's callback runs against a devices map
                // without this entry.
                Device gone = std::move(it->second);
                it = devices.erase(it);
                Withdraw(gone);
            } else {
                ++it;
            }
        }
        links.erase(found);
    }

    static void OnResourceAvailable(GSSDPResourceBrowser* /*browser*/, const char* usn,
                                    GList* locations, gpointer data) {
        auto* link = static_cast<Link*>(data);
        // Only the first location is used; none gives an empty location, which has no "://" and so
        // counts as ForeignHost.
        const char* location =
            locations != nullptr ? static_cast<const char*>(locations->data) : nullptr;
        link->owner->Announced(*link, usn, location);
    }

    static void OnResourceUnavailable(GSSDPResourceBrowser* /*browser*/, const char* usn,
                                      gpointer data) {
        auto* link = static_cast<Link*>(data);
        link->owner->Gone(*link, usn);
    }

    // The interface is part of the key, so a device heard on two interfaces is tracked twice, e.g.
    // "eth0|uuid:abc".
    std::string KeyOf(const Link& link, const char* usn) const {
        return link.interfaceName + '|' + UdnOf(usn);
    }

    // A repeat with the same location is ignored, a new location restarts the fetch, and a
    // location that fails the checks removes a device already tracked.
    void Announced(Link& link, const char* usn, const char* location) {
        ThreadDefaultContext scope(context);
        ++counters.announced;
        std::string key = KeyOf(link, usn);
        std::string where = location != nullptr ? location : "";
        auto found = devices.find(key);
        if (found == devices.end()) {
            NoteFirstHeard(ServiceSource::Ssdp, key);
        } else if (found->second.location == where) {
            return;
        }
        // Only a description on the interface's own subnet is fetched, over plain HTTP from a
        // numeric address: an announcement cannot send the program to another network.
        std::optional<uint32_t> host;
        DeviceUrl parsed;
        SchemeAllows httpOnly = [](std::string_view scheme) { return scheme == "http"; };
        std::size_t hostStart = where.find("://");
        if (hostStart != std::string::npos) {
            std::size_t hostEnd = where.find_first_of(":/?#", hostStart + 3);
            host = ParseDottedQuad(std::string_view(where).substr(
                hostStart + 3,
                hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart - 3));
        }
        UrlVerdict verdict = host ? ParseDeviceUrl(where, *host, httpOnly, options.limits, parsed)
                                  : UrlVerdict::ForeignHost;
        // A valid URL must also name an address inside the link's subnet.
        if (verdict == UrlVerdict::Ok && !OnLink(link, *host)) {
            verdict = UrlVerdict::ForeignHost;
        }
        if (verdict != UrlVerdict::Ok) {
            CountVerdict(counters, verdict);
            if (found != devices.end()) {
                Device gone = std::move(found->second);
                devices.erase(found);
                Withdraw(gone);
            }
            return;
        }
        if (found == devices.end()) {
            // The cap applies only to new devices; a tracked device can still change location
            // while the map is full.
            if (devices.size() >= options.limits.maxRecords) {
                ++counters.overCap;
                return;
            }
            found = devices.emplace(key, Device{}).first;
        }
        Device& device = found->second;
        device.link = &link;
        device.location = where;
        device.address = *host;
        // Assigning destroys any earlier fetch for this device; the callback captures the key
        // rather than the Device, so a device erased in the meantime is simply not found. The URL
        // is rebuilt from the parsed parts, with http as its scheme.
        device.fetch = std::make_unique<DescriptionFetch>(
            session.get(), context,
            BuildServiceUrl("http", parsed.address, parsed.port, parsed.path),
            options.limits.maxDescription, std::max(1u, options.fetchSeconds),
            [this, key](bool ok, std::string body) { Fetched(key, ok, body); });
    }

    bool OnLink(const Link& link, uint32_t address) const {
        if (!link.subnet) {
            return false;
        }
        // The integer's four bytes are passed in memory order, so address is taken to hold the
        // octets in network order.
        GObjectPtr<GInetAddress> inet(g_inet_address_new_from_bytes(
            reinterpret_cast<const guint8*>(&address), G_SOCKET_FAMILY_IPV4));
        return g_inet_address_mask_matches(link.subnet.get(), inet.get()) != FALSE;
    }

    void Fetched(const std::string& key, bool ok, const std::string& body) {
        auto found = devices.find(key);
        if (found == devices.end()) {
            return;
        }
        Device& device = found->second;
        // device.fetch is empty from here on, so Withdraw finds nothing to cancel, while the
        // finished object lives to the end of this method.
        std::unique_ptr<DescriptionFetch> finished = std::move(device.fetch);
        std::optional<DeviceDescription> description;
        if (ok) {
            description = ParseDeviceDescription(body, options.limits);
        }
        if (!description) {
            ++counters.lookupFailed;
            Withdraw(device);
            return;
        }
        if (description->presentationUrl.empty()) {
            Withdraw(device); // a device without pages of its own
            return;
        }
        const std::string& base =
            description->urlBase.empty() ? device.location : description->urlBase;
        std::optional<std::string> resolved =
            ResolveUrlReference(base, description->presentationUrl, options.limits.maxUrl);
        DeviceUrl page;
        // Passing device.address makes a page on another host fail; the client's schemes apply
        // here, unlike the http-only description fetch.
        UrlVerdict verdict = resolved ? ParseDeviceUrl(*resolved, device.address, options.schemes,
                                                       options.limits, page)
                                      : UrlVerdict::Malformed;
        if (verdict != UrlVerdict::Ok) {
            CountVerdict(counters, verdict);
            Withdraw(device);
            return;
        }
        ServiceRecord record;
        record.source = ServiceSource::Ssdp;
        record.key = key;
        record.address = device.address;
        record.scheme = page.scheme;
        record.port = page.port;
        record.path = page.path;
        record.descr = description->friendlyName;
        record.deviceClass = description->deviceType;
        record.interfaceName = device.link->interfaceName;
        // An icon that fails resolution or the checks is left out; the record is delivered without
        // it.
        if (const DeviceDescription::Icon* icon = PreferredIcon(*description)) {
            std::optional<std::string> iconUrl =
                ResolveUrlReference(base, icon->url, options.limits.maxUrl);
            DeviceUrl iconParts;
            if (iconUrl && ParseDeviceUrl(*iconUrl, device.address, options.schemes, options.limits,
                                          iconParts) == UrlVerdict::Ok) {
                record.iconUrl = BuildServiceUrl(iconParts.scheme, iconParts.address,
                                                 iconParts.port, iconParts.path);
            }
        }
        Deliver(device, std::move(record));
    }

    void Gone(Link& link, const char* usn) {
        auto found = devices.find(KeyOf(link, usn));
        if (found == devices.end()) {
            return;
        }
        Device gone = std::move(found->second);
        devices.erase(found);
        Withdraw(gone);
    }

    // The first record counts as added; later ones count as changed only when SameContent reports
    // a difference, so an identical re-fetch sends nothing.
    void Deliver(Device& device, ServiceRecord record) {
        if (!device.delivered) {
            device.delivered = std::move(record);
            ++counters.added;
            sink.OnServiceAdded(*device.delivered);
        } else if (!device.delivered->SameContent(record)) {
            device.delivered = std::move(record);
            ++counters.changed;
            sink.OnServiceChanged(*device.delivered);
        }
    }

    // Any fetch is always cancelled, but the sink hears only of a record it was given; the Device
    // itself stays in the map with its caller.
    void Withdraw(Device& device) {
        device.fetch.reset();
        if (!device.delivered) {
            return;
        }
        ServiceRecord gone = std::move(*device.delivered);
        device.delivered.reset();
        ++counters.removed;
        sink.OnServiceRemoved(gone);
    }

    void Report(SourceState state, std::string detail) {
        sink.OnSourceStatus(SourceStatus{ServiceSource::Ssdp, state, std::move(detail)});
    }

    GMainContext* context;
    ServiceSink& sink;
    SsdpOptions options;
    SourceCounters counters;
    GObjectPtr<SoupSession> session;
    GObjectPtr<GUPnPContextManager> manager;
    SignalConnection contextAvailable;
    SignalConnection contextUnavailable;
    // Keyed by the context pointer that both manager signals pass, so RemoveLink finds what
    // AddLink stored.
    std::map<GUPnPContext*, std::unique_ptr<Link>> links;
    std::map<std::string, Device> devices;
};

SsdpSource::SsdpSource(GMainContext* context, ServiceSink& sink, SsdpOptions options)
    : impl(std::make_unique<Impl>(context, sink, std::move(options))) {}

SsdpSource::~SsdpSource() = default;

void SsdpSource::Start() {
    impl->Start();
}

const SourceCounters& SsdpSource::Counters() const {
    return impl->counters;
}

// Counts every device in the map, including those whose description failed, which stay until
// byebye, a new location or the loss of their interface.
std::size_t SsdpSource::TrackedCount() const {
    return impl->devices.size();
}

} // namespace orvdsc
