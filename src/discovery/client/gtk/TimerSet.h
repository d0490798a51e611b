#pragma once

#include "discovery/client/WindowServices.h"

#include <cstdint>
#include <functional>
#include <map>

namespace orvdsc {

// Periodic timers by id on the thread-default GLib main context, as a window keeps them:
// a timer ticks every period until it is stopped; starting a timer that runs already restarts
// it with the new period. Main thread only.
class TimerSet : public TimerService {
  public:
    using TickHandler = std::function<void(uint32_t timerId)>;

    explicit TimerSet(TickHandler onTick);
    ~TimerSet() override;
    TimerSet(const TimerSet&) = delete;
    TimerSet& operator=(const TimerSet&) = delete;

    void StartTimer(uint32_t timerId, uint32_t periodMs) override;
    // Stopping a timer that does not run does nothing.
    void StopTimer(uint32_t timerId) override;
    bool IsRunning(uint32_t timerId) const;
    void StopAll();

  private:
    struct Tick {
        TimerSet* owner;
        uint32_t timerId;
    };
    static int OnSource(void* data);

    TickHandler onTick;
    std::map<uint32_t, unsigned> sources; // timer id -> GLib source id
};

} // namespace orvdsc
