/*
 * Collects what a source delivers through the ServiceSink callbacks. Added and changed records are
 * stored as clones under their key, so a change for an unknown key also inserts and the latest
 * delivery wins, while a removal erases the key. Each callback also appends one
 * "added|changed|removed URL" line to events, and statuses keeps every status in arrival order.
 * ByUrl and ByDescr scan the map in key order and return the first match or null, and HasStatus
 * matches the detail as a substring.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "discovery/sources/ServiceSink.h"
#include "discovery/sources/ServiceUrlCheck.h"

namespace orvdsc::test {

// Records what a source delivers: the current records by key, every event as text, and the
// statuses in order.
class RecordLog : public ServiceSink {
  public:
    void OnServiceAdded(const ServiceRecord& record) override {
        events.push_back("added " + Url(record));
        current[record.key] = record.Clone();
    }
    void OnServiceChanged(const ServiceRecord& record) override {
        events.push_back("changed " + Url(record));
        current[record.key] = record.Clone();
    }
    void OnServiceRemoved(const ServiceRecord& record) override {
        events.push_back("removed " + Url(record));
        // Erasing a key that was never stored does nothing.
        current.erase(record.key);
    }
    void OnSourceStatus(const SourceStatus& status) override { statuses.push_back(status); }

    static std::string Url(const ServiceRecord& record) {
        return BuildServiceUrl(record.scheme, record.address, record.port, record.path);
    }

    // The current record whose URL is `url`, or null.
    const ServiceRecord* ByUrl(const std::string& url) const {
        for (const auto& [key, record] : current) {
            if (Url(record) == url) {
                return &record;
            }
        }
        return nullptr;
    }

    const ServiceRecord* ByDescr(const std::string& descr) const {
        for (const auto& [key, record] : current) {
            if (record.descr == descr) {
                return &record;
            }
        }
        return nullptr;
    }

    bool HasStatus(SourceState state, const std::string& detail) const {
        for (const SourceStatus& status : statuses) {
            // An empty detail matches any status of the given state.
            if (status.state == state && status.detail.find(detail) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::map<std::string, ServiceRecord> current;
    std::vector<std::string> events;
    std::vector<SourceStatus> statuses;
};

} // namespace orvdsc::test
