#pragma once

#include "discovery/sources/ServiceMerge.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace orvdsc {

class ContentStore;
class WindowMessagePoster;

// The rows of the other discovery sources (DNS-SD, SSDP) on the page, rendered on the main loop
// through the same TEMPLATE BODY, tag handler, escaping and scheme list as the engine's
// endpoints, and posted as the same WMU_EP_ADDED / WMU_EP_CHANGED / WMU_EP_REMOVED, so that the
// window treats them alike. Element ids are "sv_" and the row id in upper-case hex, apart from
// the engine's "ep_" ids.
//
// A row whose URL the page already shows for an endpoint of our own protocol (`orvpShows`) stays
// off the page, and comes on when OnOrvpUrl says ours went. Like EndpointView, the page is never
// told of a change or removal of an element it does not have; a failed post of an addition is
// tried again at the row's next change.
class ServiceRowView final : public ServiceRowSink {
  public:
    using OrvpShows = std::function<bool(const std::string& url)>;

    ServiceRowView(const ContentStore& content, WindowMessagePoster& poster, OrvpShows orvpShows);
    ~ServiceRowView() override;
    ServiceRowView(const ServiceRowView&) = delete;
    ServiceRowView& operator=(const ServiceRowView&) = delete;

    void OnRowAdded(const ServiceRow& row) override;
    void OnRowChanged(const ServiceRow& row) override;
    void OnRowRemoved(const ServiceRow& row) override;

    // Our own protocol's endpoint at `url` came onto the page or left it.
    void OnOrvpUrl(const std::string& url);

    // The HTML of a record at `url` under `elementId`, or empty when the template is missing
    // or its evaluation fails.
    std::string Render(const ServiceRecord& record, const std::string& url,
                       const std::string& elementId) const;

    // The element id of the row shown for `url`, or empty.
    std::string ShownId(const std::string& url) const;

  private:
    struct Entry {
        std::string elementId;
        std::string url;
        ServiceRecord record;
        bool shown = false;
    };
    void Publish(Entry& entry);

    const ContentStore& content;
    WindowMessagePoster& poster;
    OrvpShows orvpShows;
    std::map<uint64_t, Entry> entries;     // by row id
    std::map<std::string, uint64_t> byUrl; // row URL -> row id
};

} // namespace orvdsc
