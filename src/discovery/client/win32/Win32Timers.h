#pragma once

#include "discovery/client/WindowServices.h"

struct HWND__;

namespace orvdsc {

// The window's timers with SetTimer/KillTimer: each tick arrives as WM_TIMER with the timer's id
// on the window, whose procedure hands it to the window's logic.
class Win32Timers : public TimerService {
  public:
    void SetWindow(HWND__* target) { window = target; }
    void StartTimer(uint32_t id, uint32_t milliseconds) override;
    void StopTimer(uint32_t id) override;

  private:
    HWND__* window = nullptr;
};

} // namespace orvdsc
