#pragma once

#include "discovery/client/HResult.h"

#include <cstdint>
#include <string>

struct HWND__;

namespace orvdsc {

class PageOperations;
class RootPageListener;

// The web view inside the main window, as the window needs it: made in the window, sized with
// it, given the window's commands and closed after the message loop. The page itself is reached
// through PageOperations. Main thread only.
class BrowserControl {
  public:
    virtual ~BrowserControl() = default;
    // Creates the view as a child of `window`, with the program's URL scheme registered; the
    // scheme's report that the start page was served goes to `rootListener` until Close.
    [[nodiscard]] virtual bool Create(HWND__* window, RootPageListener& rootListener) = 0;
    // Fits the view to the window's client area.
    virtual void Resize(uint32_t width, uint32_t height) = 0;
    // Runs a command of the window's keyboard table or context menu (copy, select all, ...).
    virtual void ExecCommand(uint32_t commandId) = 0;
    virtual PageOperations& Page() = 0;
    // Releases the view; nothing happens when it was never made.
    virtual void Close() = 0;
};

} // namespace orvdsc
