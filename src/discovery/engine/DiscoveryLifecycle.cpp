#include "discovery/engine/DiscoveryLifecycle.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "discovery/engine/Discoverer.h"
#include "discovery/engine/SocketUtil.h"
#include "discovery/engine/ThreadStart.h"
#include "text/Status.h"
#include "text/Unsigned32.h"

namespace orvdsc {

namespace {

// Process-wide state, touched only by the main thread.
DiscoveryConfig workingConfig = ShippingDiscoveryDefaults();
ClassListHolder classListHolder;
Discoverer* currentInstance = nullptr;
bool socketsStarted = false;

void DestroyInstance() {
    delete currentInstance;
    currentInstance = nullptr;
    classListHolder.reset();
    workingConfig.classes = nullptr;
}

} // namespace

bool InitSockets() {
    // POSIX sockets need no per-process start; the mark only keeps the call idempotent.
    socketsStarted = true;
    return socketsStarted;
}

bool StartDiscovery(const DiscoveryEnvironment& environment) {
    if (currentInstance != nullptr) {
        return true;
    }
    if (environment.defaults == nullptr || environment.factory == nullptr) {
        return false;
    }
    workingConfig = *environment.defaults;
    if (!LoadClassList(environment.resources, workingConfig, classListHolder)) {
        return false;
    }
    ApplyStringOverrides(environment.strings, workingConfig);
    currentInstance = environment.factory->CreateDiscoverer(workingConfig);
    if (currentInstance == nullptr) {
        // The working configuration must not keep pointing at the released class list.
        DestroyInstance();
        return false;
    }
    if (!currentInstance->CreateExitEvent() || currentInstance->StartEngine() != ST_OK) {
        DestroyInstance();
        return false;
    }
    return true;
}

void StopDiscovery() {
    if (currentInstance == nullptr) {
        return;
    }
    currentInstance->StopEngine();
    DestroyInstance();
}

Discoverer* CurrentDiscoverer() {
    return currentInstance;
}

const DiscoveryConfig& WorkingDiscoveryConfig() {
    return workingConfig;
}

bool LoadClassList(const ResourceLookup* resources, DiscoveryConfig& config,
                   ClassListHolder& holder) {
    holder.reset();
    std::size_t size = 0;
    const void* found =
        resources != nullptr ? resources->FindResource("list", "class", size) : nullptr;
    if (found == nullptr || size == 0) {
        return true;
    }
    const char* data = static_cast<const char*>(found);
    if (data[size - 1] != '\0') {
        return false;
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        count += data[i] == '\0' ? 1 : 0;
    }
    auto* names = static_cast<const char**>(MemAlloc((count + 1) * sizeof(const char*)));
    if (names == nullptr) {
        return false;
    }
    std::size_t filled = 0;
    if (data[0] != '\0') {
        names[filled++] = data;
    }
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (data[i] == '\0') {
            names[filled++] = data + i + 1;
        }
    }
    names[filled] = nullptr;
    holder.reset(names);
    config.classes = names;
    return true;
}

void ApplyStringOverrides(const StringTableLookup* strings, DiscoveryConfig& config) {
    if (strings == nullptr) {
        return;
    }
    struct Override {
        unsigned id;
        uint32_t* field;
    } overrides[] = {{STRING_QUERY_INTERVAL, &config.queryInterval},
                     {STRING_EXPIRY_SECONDS, &config.expirySeconds}};
    for (const Override& entry : overrides) {
        std::optional<std::string> text = strings->LoadString(entry.id);
        if (text && !text->empty()) {
            // Read as the settings of the window are read.
            *entry.field = ReadUnsigned32(text->c_str());
        }
    }
}

} // namespace orvdsc
