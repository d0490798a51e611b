/*
 * Narrows a stream of records to the allowed interface names and remembers which records were
 * passed on. That way the next sink sees added, changed and removed in a consistent order even
 * when a record moves between interfaces.
 */
#include "tools/scan/InterfaceFilter.h"

namespace orvdsc {

void InterfaceFilter::OnServiceRemoved(const ServiceRecord& record) {
    // A removal is forwarded only for a record that was passed on, so a record never let through
    // produces no removed event.
    if (passed.erase(RecordId(record.source, record.key)) > 0) {
        sink.OnServiceRemoved(record);
    }
}

void InterfaceFilter::Take(const ServiceRecord& record) {
    RecordId id(record.source, record.key);
    bool known = passed.count(id) > 0;
    if (!Allows(record.interfaceName)) {
        if (known) {
            passed.erase(id);
            sink.OnServiceRemoved(record);
        }
        return;
    }
    // An add for a record already passed on is forwarded as a change.
    if (known) {
        sink.OnServiceChanged(record);
    } else {
        passed.insert(std::move(id));
        sink.OnServiceAdded(record);
    }
}

bool InterfaceFilter::Allows(const std::string& interfaceName) const {
    return allowed.empty() || allowed.count(interfaceName) > 0;
}

} // namespace orvdsc
