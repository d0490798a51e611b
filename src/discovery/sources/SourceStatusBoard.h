#pragma once

#include <array>
#include <optional>
#include <vector>

#include "discovery/sources/ServiceSink.h"

namespace orvdsc {

// A sink in front of another: passes every record and status on unchanged, and keeps the latest
// status of each source, so that a diagnosis can say how each source stands. Runs on the thread
// of the sources it is given to; `next` must outlive it.
class SourceStatusBoard final : public ServiceSink {
  public:
    explicit SourceStatusBoard(ServiceSink& next);

    void OnServiceAdded(const ServiceRecord& record) override;
    void OnServiceChanged(const ServiceRecord& record) override;
    void OnServiceRemoved(const ServiceRecord& record) override;
    void OnSourceStatus(const SourceStatus& status) override;

    // The latest status of each source that reported one, in the order of ServiceSource.
    std::vector<SourceStatus> Latest() const;

  private:
    ServiceSink& next;
    std::array<std::optional<SourceStatus>, SERVICE_SOURCE_COUNT> latest;
};

} // namespace orvdsc
