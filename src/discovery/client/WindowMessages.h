#pragma once

#include <cstdint>
#include <string>

namespace orvdsc {

// The main window's private messages. The worker thread of a running discovery and the page's
// link interception reach the main thread only through these; the main thread alone touches
// the page.
constexpr uint32_t WM_USER = 0x400;
constexpr uint32_t WMU_OPEN_URL = WM_USER + 0;   // lParam: the URL to open
constexpr uint32_t WMU_EP_REMOVED = WM_USER + 1; // lParam: the element id
constexpr uint32_t WMU_EP_CHANGED = WM_USER + 2; // wParam: element id, lParam: its new inner HTML
constexpr uint32_t WMU_EP_ADDED = WM_USER + 3;   // wParam: element id, lParam: the inner HTML

// One posted message. Its strings are UTF-8; a message that carries no string in a parameter
// leaves it empty.
struct WindowMessage {
    uint32_t message = 0;
    std::string wParam;
    std::string lParam;
};

// Posts messages to the main window from any thread. Implementations are thread-safe and
// deliver messages in the order in which they were posted.
//
// Ownership: a successful Post takes the strings over (it moves them out of `message`; the
// receiver releases them whether or not it uses them). A failed Post, for instance after the
// window is gone, leaves `message` untouched and the sender releases it.
class WindowMessagePoster {
  public:
    virtual ~WindowMessagePoster() = default;
    virtual bool Post(WindowMessage& message) = 0;
};

} // namespace orvdsc
