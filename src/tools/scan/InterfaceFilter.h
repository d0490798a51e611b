#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "discovery/sources/ServiceSink.h"

namespace orvdsc {

// Passes on the records heard on the named interfaces only (all of them when no name is
// given), for --interface: a source that watches every interface (DNS-SD through the daemon)
// is narrowed here. A record that moves to an interface outside the names is passed on as
// removed, one that moves inside as added. Statuses pass unchanged.
class InterfaceFilter final : public ServiceSink {
  public:
    InterfaceFilter(ServiceSink& next, std::vector<std::string> names)
        : sink(next), allowed(names.begin(), names.end()) {}

    void OnServiceAdded(const ServiceRecord& record) override { Take(record); }
    void OnServiceChanged(const ServiceRecord& record) override { Take(record); }
    void OnServiceRemoved(const ServiceRecord& record) override;
    void OnSourceStatus(const SourceStatus& status) override { sink.OnSourceStatus(status); }

  private:
    using RecordId = std::pair<ServiceSource, std::string>;

    void Take(const ServiceRecord& record);
    bool Allows(const std::string& interfaceName) const;

    ServiceSink& sink;
    std::set<std::string> allowed;
    std::set<RecordId> passed; // records passed on and not removed since
};

} // namespace orvdsc
