#include "discovery/client/EngineDiscoveryControl.h"

#include "discovery/client/ClientDiscoverer.h"
#include "discovery/client/ContentStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace orvdsc {

EngineDiscoveryControl::EngineDiscoveryControl(const ContentStore& store,
                                               WindowMessagePoster& messagePoster)
    : content(store), poster(messagePoster) {
    environment.defaults = &content.DiscoveryDefaults();
    environment.resources = &content;
    environment.strings = &content;
    environment.factory = this;
}

// A discovery still running would reach this object through the factory and the poster.
EngineDiscoveryControl::~EngineDiscoveryControl() {
    orvdsc::StopDiscovery();
}

bool EngineDiscoveryControl::InitSockets() {
    return orvdsc::InitSockets();
}

bool EngineDiscoveryControl::StartDiscovery() {
    errno = 0;
    if (orvdsc::StartDiscovery(environment)) {
        return true;
    }
    // The window's box only says that the system refused; its own words for the cause go to
    // standard error, where the socket call that failed left them.
    const int error = errno;
    if (error != 0) {
        std::fprintf(stderr, "orvdsc: discovery could not be started: %s\n", std::strerror(error));
    }
    return false;
}

void EngineDiscoveryControl::StopDiscovery() {
    orvdsc::StopDiscovery();
}

DiagnosisReport EngineDiscoveryControl::Diagnosis() const {
    DiagnosisReport report;
    if (const Discoverer* running = CurrentDiscoverer()) {
        report.engine = running->Diagnosis();
        report.responsePort = running->BoundPort();
    }
    return report;
}

Discoverer* EngineDiscoveryControl::CreateDiscoverer(const DiscoveryConfig& workingConfig) {
    return new (std::nothrow) ClientDiscoverer(workingConfig, content, poster);
}

} // namespace orvdsc
