// Stop requests on Windows: the console's control events (Ctrl+C, Ctrl+Break, close, log-off,
// shut-down), which the system delivers on a thread of its own to the handlers registered with
// SetConsoleCtrlHandler.
#include "tools/common/StopRequest.h"

#include <atomic>
#include <windows.h>

namespace orvdsc {

namespace {

HANDLE heldRequest = nullptr; // manual-reset: once a request came, every wait ends at once
// Atomic, so that the stores below reach a handler in the order written.
std::atomic<void (*)(void*)> stopHandler{nullptr};
std::atomic<void*> stopContext{nullptr};

BOOL WINAPI HoldRequest(DWORD) {
    SetEvent(heldRequest);
    return TRUE;
}

BOOL WINAPI CallStopHandler(DWORD) {
    if (auto* handler = stopHandler.load()) {
        handler(stopContext.load());
    }
    return TRUE;
}

} // namespace

void HoldStopRequests() {
    if (heldRequest == nullptr) {
        heldRequest = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(HoldRequest, TRUE);
    }
}

void WaitForStopRequest(double timeoutSeconds) {
    DWORD milliseconds = INFINITE;
    if (timeoutSeconds >= 0) {
        double limit = timeoutSeconds * 1000.0;
        milliseconds = limit >= 4294967294.0 ? INFINITE - 1 : static_cast<DWORD>(limit);
    }
    if (heldRequest == nullptr) {
        // Nothing can arrive: only the time-out ends the wait.
        Sleep(milliseconds);
        return;
    }
    WaitForSingleObject(heldRequest, milliseconds);
}

void RequestStop() {
    if (heldRequest != nullptr) {
        SetEvent(heldRequest);
    } else if (auto* handler = stopHandler.load()) {
        handler(stopContext.load());
    }
}

void OnStopRequest(void (*handler)(void* context), void* context) {
    // A request in between finds no handler rather than a handler with another's context.
    stopHandler = nullptr;
    stopContext = context;
    stopHandler = handler;
    static bool registered = false;
    if (!registered) {
        registered = SetConsoleCtrlHandler(CallStopHandler, TRUE) != FALSE;
    }
}

} // namespace orvdsc
