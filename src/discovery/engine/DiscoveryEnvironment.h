#pragma once

#include "discovery/engine/DiscoveryConfig.h"
#include "discovery/engine/DiscoveryLookups.h"
#include "text/Memory.h"

namespace orvdsc {

class Discoverer;

// Creates the application's Discoverer over the working configuration (with plain new), or
// returns NULL. The engine destroys it with delete once its worker has ended.
class DiscovererFactory {
  public:
    virtual ~DiscovererFactory() = default;
    virtual Discoverer* CreateDiscoverer(const DiscoveryConfig& config) = 0;
};

// What the program's composition root hands to the lifecycle: the built-in defaults of this
// build (ShippingDiscoveryDefaults() in the shipping build, other values in test variants), the
// resource and string-table look-ups (either may be NULL: no resources, no strings) and the
// factory. Everything it points at must outlive the running discovery.
struct DiscoveryEnvironment {
    const DiscoveryConfig* defaults = nullptr;
    const ResourceLookup* resources = nullptr;
    const StringTableLookup* strings = nullptr;
    DiscovererFactory* factory = nullptr;
};

// String-table entries that override the defaults; read as strtoul with base 0.
constexpr unsigned STRING_QUERY_INTERVAL = 21;
constexpr unsigned STRING_EXPIRY_SECONDS = 22;

// Owner of a class list made by LoadClassList: an array of pointers into resource data.
using ClassListHolder = MemPtr<const char*>;

// Reads the resource LIST/CLASS (class names, each ended by a NUL) into `holder` and sets
// config.classes to it. No resource or an empty one leaves config.classes as it is. Returns
// false when the data does not end with a NUL or memory ran out.
[[nodiscard]] bool LoadClassList(const ResourceLookup* resources, DiscoveryConfig& config,
                                 ClassListHolder& holder);

// Overrides queryInterval with string 21 and expirySeconds with string 22 when present and not
// empty; a text that is no number gives 0.
void ApplyStringOverrides(const StringTableLookup* strings, DiscoveryConfig& config);

} // namespace orvdsc
