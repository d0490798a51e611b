// POSIX sockets need no start per process or per thread.
#include "discovery/engine/DiscoveryLifecycle.h"

namespace orvdsc {

bool InitSockets() {
    return true;
}

} // namespace orvdsc
