/*
 * Starts and stops the window's timers; both calls do nothing until SetWindow has given a window.
 */
#include "discovery/client/win32/Win32Timers.h"

#include <windows.h>

namespace orvdsc {

void Win32Timers::StartTimer(uint32_t id, uint32_t milliseconds) {
    if (window != nullptr) {
        SetTimer(window, id, milliseconds, nullptr);
    }
}

void Win32Timers::StopTimer(uint32_t id) {
    if (window != nullptr) {
        KillTimer(window, id);
    }
}

} // namespace orvdsc
