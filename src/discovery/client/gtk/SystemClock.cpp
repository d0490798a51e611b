#include "discovery/client/gtk/SystemClock.h"

#include <glib.h>

namespace orvdsc {

uint64_t SystemClock::Now() {
    // Microseconds since the epoch; only differences matter to the sound's pacing.
    return static_cast<uint64_t>(g_get_real_time()) / 100u;
}

} // namespace orvdsc
