#include "discovery/client/win32/Win32Timers.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace orvdsc::test {
namespace {

constexpr ULONGLONG TICK_DEADLINE_MS = 5000;

// The id of the next WM_TIMER of `window`, 0 when none arrives before the deadline.
UINT_PTR NextTimerTick(HWND window, DWORD deadlineMs) {
    const ULONGLONG deadline = GetTickCount64() + deadlineMs;
    for (;;) {
        MSG message{};
        if (PeekMessageW(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            return message.wParam;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return 0;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_TIMER);
    }
}

// The window's timers tick on the window with the ids of the window's logic, and a stopped
// timer ticks no more.
TEST(Timers, TicksCarryTheTimerIdAndStopEndsThem) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    Win32Timers timers;
    timers.SetWindow(window);
    timers.StartTimer(TIMER_SOUND_QUIET, 10);
    EXPECT_EQ(NextTimerTick(window, TICK_DEADLINE_MS), TIMER_SOUND_QUIET);
    timers.StopTimer(TIMER_SOUND_QUIET);
    timers.StartTimer(TIMER_READY_POLL, 10);
    EXPECT_EQ(NextTimerTick(window, TICK_DEADLINE_MS), TIMER_READY_POLL);
    timers.StopTimer(TIMER_READY_POLL);
    // Nothing ticks once both are stopped, apart from a tick that was queued before the stop.
    MSG queued{};
    while (PeekMessageW(&queued, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
    EXPECT_EQ(NextTimerTick(window, 100), 0u);
    DestroyWindow(window);
}

} // namespace
} // namespace orvdsc::test
