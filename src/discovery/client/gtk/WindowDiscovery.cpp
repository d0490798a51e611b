/*
 * Runs the window's discovery: the engine on every start, plus DNS-SD and SSDP sources on GLib's
 * default main context when the build enables them and the plan from the content's defaults asks
 * for them. StartDiscovery builds a chain in the order view, merge, board, sources, and each link
 * holds a reference to the one made before it. StopDiscovery tears the chain down in reverse, so
 * no source outlives what it delivers into. Diagnosis pairs each board status with its source's
 * counters. Delivered passes posted messages to the URL registry, and the view then leaves out the
 * pages the engine shows.
 */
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

// Only the members for the protocols the build enables exist, and each stays null when the plan
// leaves its source out.
struct WindowDiscovery::Sources {
#if ORVDSC_WINDOW_DNSSD
    std::unique_ptr<DnsSdSource> dnsSd;
#endif
#if ORVDSC_WINDOW_SSDP
    std::unique_ptr<SsdpSource> ssdp;
#endif
};

// urls is declared before engine, so it is built first and the engine's reference to it is valid.
WindowDiscovery::WindowDiscovery(const ContentStore& store, WindowMessagePoster& target)
    : content(store), poster(target), urls(target), engine(store, urls) {}

WindowDiscovery::~WindowDiscovery() {
    StopDiscovery();
}

bool WindowDiscovery::StartDiscovery() {
    // A failing engine start returns before any view, merge or source is made.
    if (!engine.StartDiscovery()) {
        return false;
    }
    // On a repeated start the chain already built is kept, and only the engine start runs again.
    if (merge) {
        return true;
    }
    // The view asks the registry for each URL, so a page the engine already shows gets no second
    // row.
    rows = std::make_unique<ServiceRowView>(
        content, poster, [this](const std::string& url) { return urls.Shows(url); });
    merge = std::make_unique<ServiceMerge>(*rows);
    board = std::make_unique<SourceStatusBoard>(*merge);
    sources = std::make_unique<Sources>();
    // Marked maybe_unused because plan and schemes are read only inside the build-flag blocks.
    [[maybe_unused]] const WindowSourcePlan plan = PlanWindowSources(content.DiscoveryDefaults());
    // Builds a fresh SchemeList over the content on each call.
    [[maybe_unused]] auto schemes = [this](std::string_view scheme) {
        return SchemeList(content).Allows(scheme);
    };
#if ORVDSC_WINDOW_DNSSD
    if (plan.dnsSd) {
        DnsSdOptions dnsSdOptions;
        dnsSdOptions.schemes = schemes;
        sources->dnsSd =
            std::make_unique<DnsSdSource>(g_main_context_default(), *board, dnsSdOptions);
        sources->dnsSd->Start();
    }
#endif
#if ORVDSC_WINDOW_SSDP
    if (plan.ssdp) {
        SsdpOptions ssdpOptions;
        ssdpOptions.schemes = schemes;
        ssdpOptions.interfaces = plan.ssdpInterfaces;
        sources->ssdp = std::make_unique<SsdpSource>(g_main_context_default(), *board, ssdpOptions);
        sources->ssdp->Start();
    }
#endif
    return true;
}

void WindowDiscovery::StopDiscovery() {
    // The engine and the registry stop before the chain is destroyed.
    engine.StopDiscovery();
    urls.Reset();
    // Sources first: they deliver through the board into the merge, which renders into the view.
    sources.reset();
    board.reset();
    merge.reset();
    rows.reset();
}

DiagnosisReport WindowDiscovery::Diagnosis() const {
    DiagnosisReport report = engine.Diagnosis();
    // Before the first start, or after a stop, there is no board, and the report holds only the
    // engine's part.
    if (!board) {
        return report;
    }
    for (const SourceStatus& status : board->Latest()) {
        // The counters stay empty unless the matching source object exists.
        SourceDiagnosis entry{status, std::nullopt};
#if ORVDSC_WINDOW_DNSSD
        if (status.source == ServiceSource::DnsSd && sources->dnsSd) {
            entry.counters = sources->dnsSd->Counters();
        }
#endif
#if ORVDSC_WINDOW_SSDP
        if (status.source == ServiceSource::Ssdp && sources->ssdp) {
            entry.counters = sources->ssdp->Counters();
        }
#endif
        report.sources.push_back(std::move(entry));
    }
    return report;
}

void WindowDiscovery::Delivered(const WindowMessage& message) {
    // Each change is recorded in urls even without a view; it reaches rows only while discovery
    // runs.
    for (const OrvpUrlRegistry::Change& change : urls.Delivered(message)) {
        if (rows) {
            rows->OnOrvpUrl(change.url);
        }
    }
}

} // namespace orvdsc
