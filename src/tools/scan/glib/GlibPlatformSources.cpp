// The scanner's sources of other protocols on Linux: DNS-SD through the Avahi daemon and SSDP
// through GUPnP, on the GLib loop of the main thread.
#include <glib.h>

#include <memory>
#include <optional>

#include "discovery/sources/glib/DnsSdSource.h"
#include "discovery/sources/glib/SsdpSource.h"
#include "tools/scan/DirectScanLoop.h"
#include "tools/scan/InterfaceFilter.h"
#include "tools/scan/PlatformSources.h"
#include "tools/scan/ScanReport.h"
#include "tools/scan/glib/GlibScanLoop.h"

namespace orvdsc {

namespace {

// Both sources use the default scheme rule, "http" and "https" only, and accept a page only on
// the device's own address. DNS-SD browses every interface through the daemon; the filter
// narrows it (and SSDP, which searches on the named interfaces itself) to --interface.
class GlibPlatformSources final : public PlatformSources {
  public:
    GlibPlatformSources(unsigned sources, const std::vector<std::string>& interfaces,
                        ServiceSink& sink)
        : filter(sink, interfaces) {
        GMainContext* context = g_main_context_default();
        if ((sources & SourceBit(ServiceSource::DnsSd)) != 0) {
            dnsSd.emplace(context, filter);
        }
        if ((sources & SourceBit(ServiceSource::Ssdp)) != 0) {
            SsdpOptions options;
            options.interfaces = interfaces;
            ssdp.emplace(context, filter, options);
        }
    }

    void Start() override {
        if (dnsSd) {
            dnsSd->Start();
        }
        if (ssdp) {
            ssdp->Start();
        }
    }

    std::string Summary(const SourceStatuses& latest) const override {
        std::string lines;
        if (dnsSd) {
            lines += SourceSummaryLine(latest[static_cast<std::size_t>(ServiceSource::DnsSd)],
                                       dnsSd->Counters());
        }
        if (ssdp) {
            lines += SourceSummaryLine(latest[static_cast<std::size_t>(ServiceSource::Ssdp)],
                                       ssdp->Counters());
        }
        return lines;
    }

  private:
    InterfaceFilter filter;
    // Declared after the filter: destroyed first, so nothing delivers into a filter gone.
    std::optional<DnsSdSource> dnsSd;
    std::optional<SsdpSource> ssdp;
};

} // namespace

unsigned PlatformSourceSet() {
    return SourceBit(ServiceSource::DnsSd) | SourceBit(ServiceSource::Ssdp);
}

std::unique_ptr<ScanLoop> MakeScanLoop(bool forPlatformSources) {
    if (forPlatformSources) {
        return std::make_unique<GlibScanLoop>();
    }
    return std::make_unique<DirectScanLoop>();
}

std::unique_ptr<PlatformSources> MakePlatformSources(unsigned sources,
                                                     const std::vector<std::string>& interfaces,
                                                     ServiceSink& sink) {
    if ((sources & PlatformSourceSet()) == 0) {
        return nullptr;
    }
    return std::make_unique<GlibPlatformSources>(sources, interfaces, sink);
}

} // namespace orvdsc
