/*
 * Keeps the program to a single instance, using a named event as the marker and the main window's
 * class to find the earlier instance. DecideInstancePolicy picks the action, and this code carries
 * it out. The earlier window may be shown, the new instance may end quietly, or the earlier
 * process may be asked to close and then waited for.
 */
#include "discovery/client/win32/InstanceFinder.h"

#include "discovery/client/InstancePolicy.h"

#include <windows.h>

namespace orvdsc {

bool ApplyInstancePolicy(int showCommand, const std::optional<std::string>& policy) {
    // The event is never closed: it marks this instance until the process ends.
    HANDLE marker = CreateEventW(nullptr, FALSE, FALSE, INSTANCE_EVENT_NAME);
    // A failure to create the event, or an event that did not already exist, means no earlier
    // instance can be detected, so this one runs.
    if (marker == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) {
        return true;
    }
    HWND previous = FindWindowW(MAIN_WINDOW_CLASS, nullptr);
    const InstanceDecision decision =
        DecideInstancePolicy(true, previous != nullptr, policy, showCommand);
    switch (decision.action) {
    case InstanceAction::Run:
        return true;
    case InstanceAction::EndSilently:
        return false;
    case InstanceAction::ShowPreviousAndEnd:
        ShowWindowAsync(previous, decision.showCommand);
        SetForegroundWindow(previous);
        return false;
    case InstanceAction::ClosePrevious:
        break;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(previous, &processId);
    // The process is opened before WM_CLOSE is posted, so a handle is held even if the process
    // exits at once.
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    PostMessageW(previous, WM_CLOSE, 0, 0);
    // Without a process handle there is nothing to wait on, so this instance goes on straight
    // away.
    if (process == nullptr) {
        return true;
    }
    const DWORD waited = WaitForSingleObject(process, INSTANCE_CLOSE_WAIT_MS);
    CloseHandle(process);
    // Runs on only if the earlier process ended within the wait. A timeout or a wait error ends
    // this instance.
    return waited == WAIT_OBJECT_0;
}

} // namespace orvdsc
