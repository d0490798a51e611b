#include "discovery/client/gtk/TimerSet.h"

#include <glib.h>

namespace orvdsc {

TimerSet::TimerSet(TickHandler handler) : onTick(std::move(handler)) {}

TimerSet::~TimerSet() {
    StopAll();
}

int TimerSet::OnSource(void* data) {
    const auto* tick = static_cast<const Tick*>(data);
    // The handler may stop or restart this very timer; the source stays valid until this
    // callback returns, and a stopped source is not dispatched again.
    tick->owner->onTick(tick->timerId);
    return G_SOURCE_CONTINUE;
}

void TimerSet::StartTimer(uint32_t timerId, uint32_t periodMs) {
    StopTimer(timerId);
    auto* tick = new Tick{this, timerId};
    const unsigned id = g_timeout_add_full(G_PRIORITY_DEFAULT, periodMs, OnSource, tick,
                                           [](gpointer data) { delete static_cast<Tick*>(data); });
    sources[timerId] = id;
}

void TimerSet::StopTimer(uint32_t timerId) {
    auto it = sources.find(timerId);
    if (it == sources.end()) {
        return;
    }
    g_source_remove(it->second);
    sources.erase(it);
}

bool TimerSet::IsRunning(uint32_t timerId) const {
    return sources.count(timerId) != 0;
}

void TimerSet::StopAll() {
    for (const auto& [timerId, source] : sources) {
        g_source_remove(source);
    }
    sources.clear();
}

} // namespace orvdsc
