#pragma once

// The handles that a UdpChannel owns, in the types of the platform it is built for: POSIX
// descriptors or Windows Sockets handles. Neither header includes a system header, so the
// channel's interface stays free of platform macros.
#if defined(_WIN32)
#include "discovery/engine/win32/WinsockHandles.h"
#else
#include "discovery/engine/posix/UniqueFd.h"
#endif
