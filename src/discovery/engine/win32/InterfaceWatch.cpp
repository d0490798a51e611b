// Windows: no notices yet, so the watch never opens and the engine lists the adapters again at
// every query round. NotifyIpInterfaceChange could set an event here later.
#include "discovery/engine/InterfaceWatch.h"

namespace orvdsc {

bool InterfaceWatch::Open() {
    return false;
}

bool InterfaceWatch::TakeChanges() {
    return false;
}

} // namespace orvdsc
