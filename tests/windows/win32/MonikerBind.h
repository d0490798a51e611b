#pragma once

#include <urlmon.h>
#include <windows.h>

#include <string>

namespace orvdsc::test {

// What an asynchronous URL moniker bind (BindToStorage for a stream) delivered.
struct BindOutcome {
    HRESULT bindCall = E_PENDING; // what BindToStorage returned
    HRESULT stopResult = E_FAIL;  // OnStopBinding's result
    bool stopped = false;         // OnStopBinding was called before the deadline
    bool mimeBeforeData = false;  // the MIME type arrived before the first data
    std::wstring mimeType;        // from BINDSTATUS_MIMETYPEAVAILABLE
    std::string body;             // every byte read from the stream
};

// Binds `url` asynchronously, pumping this thread's messages until the bind stops or
// `deadlineMs` has passed. Needs COM initialised as a single-threaded apartment.
BindOutcome BindUrl(const wchar_t* url, DWORD deadlineMs = 10000);

// Processes this thread's messages until `done()` or the deadline; true when done.
template <typename Done> bool PumpUntil(Done done, DWORD deadlineMs) {
    const ULONGLONG end = GetTickCount64() + deadlineMs;
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

} // namespace orvdsc::test
