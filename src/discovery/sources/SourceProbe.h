#pragma once

#include <string_view>

#include "discovery/sources/ServiceSource.h"

namespace orvdsc {

// An observer of the moment a source first hears of a device, before it looks anything up
// (DNS-SD: the browser's new item; SSDP: a root device's first announcement or search answer on
// an interface). It lets a measurement time the road from that moment to the device's row in
// the window, which the sources build inside the window where nobody else can reach them.
// Nothing in the program installs one.
class SourceProbe {
  public:
    virtual ~SourceProbe() = default;
    // `key` is the record key the source will use for the device. Called on the thread of the
    // source's main context; must not call back into the source.
    virtual void OnFirstHeard(ServiceSource source, std::string_view key) = 0;
};

// Installs `probe` for every source of the process; null removes it. Set it while no source
// runs, or from the sources' own thread.
void SetSourceProbe(SourceProbe* probe);

// The sources' side: tells the probe, if one is installed; without one it costs a load and a
// test.
void NoteFirstHeard(ServiceSource source, std::string_view key);

} // namespace orvdsc
