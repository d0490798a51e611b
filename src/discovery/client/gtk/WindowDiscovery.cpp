#include "discovery/client/gtk/WindowDiscovery.h"

#include "discovery/client/ContentStore.h"
#include "discovery/client/SchemeList.h"
#include "discovery/client/WindowSourcePlan.h"

#if ORVDSC_WINDOW_DNSSD
#include "discovery/sources/glib/DnsSdSource.h"
#endif
#if ORVDSC_WINDOW_SSDP
#include "discovery/sources/glib/SsdpSource.h"
#endif

#include <glib.h>

namespace orvdsc {

WindowDiscovery::WindowDiscovery(const ContentStore& store, WindowMessagePoster& target)
    : content(store), poster(target), urls(target), engine(store, urls) {}

WindowDiscovery::~WindowDiscovery() {
    StopDiscovery();
}

bool WindowDiscovery::StartDiscovery() {
    if (!engine.StartDiscovery()) {
        return false;
    }
    if (merge) {
        return true;
    }
    rows = std::make_unique<ServiceRowView>(
        content, poster, [this](const std::string& url) { return urls.Shows(url); });
    merge = std::make_unique<ServiceMerge>(*rows);
    [[maybe_unused]] const WindowSourcePlan plan = PlanWindowSources(content.DiscoveryDefaults());
    [[maybe_unused]] auto schemes = [this](std::string_view scheme) {
        return SchemeList(content).Allows(scheme);
    };
#if ORVDSC_WINDOW_DNSSD
    if (plan.dnsSd) {
        DnsSdOptions dnsSdOptions;
        dnsSdOptions.schemes = schemes;
        dnsSd = std::make_unique<DnsSdSource>(g_main_context_default(), *merge, dnsSdOptions);
        dnsSd->Start();
    }
#endif
#if ORVDSC_WINDOW_SSDP
    if (plan.ssdp) {
        SsdpOptions ssdpOptions;
        ssdpOptions.schemes = schemes;
        ssdpOptions.interfaces = plan.ssdpInterfaces;
        ssdp = std::make_unique<SsdpSource>(g_main_context_default(), *merge, ssdpOptions);
        ssdp->Start();
    }
#endif
    return true;
}

void WindowDiscovery::StopDiscovery() {
    engine.StopDiscovery();
    urls.Reset();
    // Sources first: they deliver into the merge, which renders into the view.
    dnsSd.reset();
    ssdp.reset();
    merge.reset();
    rows.reset();
}

void WindowDiscovery::Delivered(const WindowMessage& message) {
    for (const OrvpUrlRegistry::Change& change : urls.Delivered(message)) {
        if (rows) {
            rows->OnOrvpUrl(change.url);
        }
    }
}

} // namespace orvdsc
