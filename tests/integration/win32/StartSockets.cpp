// Windows Sockets must be started before a socket is made. A program does that through
// InitSockets during start-up; these tests, which open channels directly, do it before main.
#include "discovery/engine/DiscoveryLifecycle.h"

namespace {

const bool socketsStarted = orvdsc::InitSockets();

} // namespace
