#pragma once

#include "discovery/client/WindowMessages.h"

#include <atomic>
#include <cstdint>

struct HWND__;

namespace orvdsc {

// Posts the window's private messages with PostMessageW, from any thread. The strings travel as
// the window's senders pass them: the URL of WMU_OPEN_URL as a LocalAlloc block, every other
// string as a BSTR; the window procedure takes them back with TakePostedMessage.
class Win32Poster : public WindowMessagePoster {
  public:
    void SetWindow(HWND__* target) { window = target; }
    [[nodiscard]] bool Post(WindowMessage& message) override;

  private:
    // Read by the posting threads, set by the main thread.
    std::atomic<HWND__*> window{nullptr};
};

// The message that arrived with `number`, `wParam` and `lParam`, its strings converted to UTF-8
// and released. Only for the private message numbers (WMU_*).
WindowMessage TakePostedMessage(uint32_t number, uintptr_t wParam, intptr_t lParam);

// True for the private message numbers that TakePostedMessage reads.
bool IsPrivateMessage(uint32_t number);

} // namespace orvdsc
