/*
 * Passes every record call straight on to `next`. Before passing a status on, it stores a copy in
 * a slot indexed by the source's enum value, and Latest reads those slots back.
 */
#include "discovery/sources/SourceStatusBoard.h"

namespace orvdsc {

SourceStatusBoard::SourceStatusBoard(ServiceSink& nextSink) : next(nextSink) {}

void SourceStatusBoard::OnServiceAdded(const ServiceRecord& record) {
    next.OnServiceAdded(record);
}

void SourceStatusBoard::OnServiceChanged(const ServiceRecord& record) {
    next.OnServiceChanged(record);
}

void SourceStatusBoard::OnServiceRemoved(const ServiceRecord& record) {
    next.OnServiceRemoved(record);
}

void SourceStatusBoard::OnSourceStatus(const SourceStatus& status) {
    const auto index = static_cast<std::size_t>(status.source);
    // A source value at or past SERVICE_SOURCE_COUNT is still passed on, but it is not stored.
    if (index < latest.size()) {
        latest[index] = status;
    }
    next.OnSourceStatus(status);
}

// Slots that were never filled are skipped, so a source that has not reported yet has no entry.
std::vector<SourceStatus> SourceStatusBoard::Latest() const {
    std::vector<SourceStatus> statuses;
    for (const std::optional<SourceStatus>& status : latest) {
        if (status) {
            statuses.push_back(*status);
        }
    }
    return statuses;
}

} // namespace orvdsc
