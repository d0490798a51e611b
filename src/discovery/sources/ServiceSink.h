#pragma once

#include <string>

#include "discovery/sources/ServiceRecord.h"

namespace orvdsc {

// What a source can say about itself, for the diagnosis.
enum class SourceState : uint8_t {
    Running,     // the source is working (the daemon answers, the interfaces are watched)
    Unavailable, // the source cannot work now and waits for what it needs (e.g. the daemon)
    Failed,      // the source cannot work and will not retry by itself
};

struct SourceStatus {
    ServiceSource source = ServiceSource::Orvp;
    SourceState state = SourceState::Running;
    std::string detail; // a short plain text, e.g. "daemon not running"
};

// Where a source delivers its records. A source calls it on the thread of the main context it
// was given, never from inside the call of one of these operations on another record, and keeps
// no reference to the record after the call returns.
class ServiceSink {
  public:
    virtual ~ServiceSink() = default;

    // A record with a key the source had not delivered before (or had removed).
    virtual void OnServiceAdded(const ServiceRecord& record) = 0;
    // A delivered record changed: same source and key, other content (the URL may differ).
    virtual void OnServiceChanged(const ServiceRecord& record) = 0;
    // A delivered record is gone; the record is the one last delivered.
    virtual void OnServiceRemoved(const ServiceRecord& record) = 0;
    // The source changed state (started, lost its daemon, found it again...).
    virtual void OnSourceStatus(const SourceStatus& status) = 0;
};

} // namespace orvdsc
