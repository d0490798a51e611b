/*
 * Holds one process-wide probe pointer and forwards each first-heard notice to it, if one is set.
 */
#include "discovery/sources/SourceProbe.h"

#include <atomic>

namespace orvdsc {
namespace {

std::atomic<SourceProbe*> installed{nullptr};

} // namespace

void SetSourceProbe(SourceProbe* probe) {
    // The release store pairs with the acquire load in NoteFirstHeard, so a probe fully set up
    // before it is installed is seen whole.
    installed.store(probe, std::memory_order_release);
}

void NoteFirstHeard(ServiceSource source, std::string_view key) {
    if (SourceProbe* probe = installed.load(std::memory_order_acquire)) {
        probe->OnFirstHeard(source, key);
    }
}

} // namespace orvdsc
