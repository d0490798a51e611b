/*
 * Keeps the one running Discoverer, the configuration it was made over and its class list in
 * file-scope state used from the main thread. StartDiscovery builds these in order and undoes
 * every step through DestroyInstance when one fails. StopDiscovery stops the engine before
 * destroying it.
 */
#include "discovery/engine/DiscoveryLifecycle.h"

#include "discovery/engine/Discoverer.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

// Process-wide state, touched only by the main thread.
DiscoveryConfig workingConfig = ShippingDiscoveryDefaults();
ClassListHolder classListHolder;
Discoverer* currentInstance = nullptr;

// Deleting NULL does nothing, so this also cleans up after a failed creation. Clearing classes
// keeps the configuration from pointing at the released list.
void DestroyInstance() {
    delete currentInstance;
    currentInstance = nullptr;
    classListHolder.reset();
    workingConfig.classes = nullptr;
}

} // namespace

bool StartDiscovery(const DiscoveryEnvironment& environment) {
    if (currentInstance != nullptr) {
        return true;
    }
    if (environment.defaults == nullptr || environment.factory == nullptr) {
        return false;
    }
    // A new start replaces whatever an earlier run left in the working configuration.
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
    // StopEngine waits for the worker's exit signal, so the Discoverer is deleted only after its
    // worker has ended.
    currentInstance->StopEngine();
    DestroyInstance();
}

Discoverer* CurrentDiscoverer() {
    return currentInstance;
}

const DiscoveryConfig& WorkingDiscoveryConfig() {
    return workingConfig;
}

} // namespace orvdsc
