#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "discovery/engine/DiscoveryConfig.h"
#include "text/Memory.h"

namespace orvdsc {

class Discoverer;

// The program's resources as the engine reads them. Types and names are ASCII and compared
// without regard to case ("list"/"class" finds LIST/CLASS).
class ResourceLookup {
  public:
    virtual ~ResourceLookup() = default;
    // The bytes of the resource and their count in `size`, or NULL when there is none. The
    // bytes stay valid and unchanged for the life of the process.
    virtual const void* FindResource(const char* type, const char* name,
                                     std::size_t& size) const = 0;
};

// The program's string table: the UTF-8 text of an id, or nothing when the entry is absent.
class StringTableLookup {
  public:
    virtual ~StringTableLookup() = default;
    virtual std::optional<std::string> LoadString(unsigned id) const = 0;
};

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

// Prepares the process for sockets on the calling (main) thread; true when ready. Repeated
// calls return true at once.
bool InitSockets();

// Starts discovery unless one runs already (then true and nothing changes): copies the
// environment's defaults over the working configuration, loads the class list, applies the
// string overrides, creates the Discoverer through the factory and starts its engine. Returns
// false, with everything it made released, when any step fails. Main thread only.
bool StartDiscovery(const DiscoveryEnvironment& environment);

// Stops the running discovery, waits for its worker, destroys the Discoverer and releases the
// class list. Does nothing when none runs. Main thread only.
void StopDiscovery();

// The running Discoverer, or NULL.
Discoverer* CurrentDiscoverer();

// The working configuration of the current (or last) discovery.
const DiscoveryConfig& WorkingDiscoveryConfig();

// Reads the resource LIST/CLASS (class names, each ended by a NUL) into `holder` and sets
// config.classes to it. No resource or an empty one leaves config.classes as it is. Returns
// false when the data does not end with a NUL or memory ran out.
bool LoadClassList(const ResourceLookup* resources, DiscoveryConfig& config,
                   ClassListHolder& holder);

// Overrides queryInterval with string 21 and expirySeconds with string 22 when present and not
// empty; a text that is no number gives 0.
void ApplyStringOverrides(const StringTableLookup* strings, DiscoveryConfig& config);

} // namespace orvdsc
