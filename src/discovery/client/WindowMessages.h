#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace orvdsc {

// The main window's private messages. The worker thread of a running discovery and the page's
// link interception reach the main thread only through these; the main thread alone touches
// the page. The numbers are those of the platform's first private window message and up.
constexpr uint32_t WMU_BASE = 0x400;
constexpr uint32_t WMU_OPEN_URL = WMU_BASE + 0;   // lParam: the URL to open
constexpr uint32_t WMU_EP_REMOVED = WMU_BASE + 1; // lParam: the element id
constexpr uint32_t WMU_EP_CHANGED = WMU_BASE + 2; // wParam: element id, lParam: its new inner HTML
constexpr uint32_t WMU_EP_ADDED = WMU_BASE + 3;   // wParam: element id, lParam: the inner HTML

// Posted by the shell to the window after MainWindowLogic::OnNewSearchCommand; its arrival loads
// the start page. Apart from the four messages of the engine and the browser host, so that those
// stay as they are numbered on every platform.
constexpr uint32_t WMU_NEW_SEARCH = WMU_BASE + 16;

// One posted message: its number and two string parameters (UTF-8), placed as the platform's
// message carries them. Make one with the named makers and read it with the named readers, so
// that nobody has to remember which parameter holds what; the raw parameters are there for a
// shell that hands messages to the platform's own queue. A parameter that carries nothing is
// empty.
class WindowMessage {
  public:
    // No message (number 0).
    WindowMessage() = default;

    static WindowMessage OpenUrl(std::string url) {
        return FromParams(WMU_OPEN_URL, {}, std::move(url));
    }
    static WindowMessage EndpointRemoved(std::string elementId) {
        return FromParams(WMU_EP_REMOVED, {}, std::move(elementId));
    }
    static WindowMessage EndpointChanged(std::string elementId, std::string html) {
        return FromParams(WMU_EP_CHANGED, std::move(elementId), std::move(html));
    }
    static WindowMessage EndpointAdded(std::string elementId, std::string html) {
        return FromParams(WMU_EP_ADDED, std::move(elementId), std::move(html));
    }
    static WindowMessage NewSearch() { return FromParams(WMU_NEW_SEARCH, {}, {}); }
    // Any number with its raw parameters, wParam first, as a platform's message queue hands
    // them over.
    static WindowMessage FromParams(uint32_t messageNumber, std::string first, std::string second) {
        WindowMessage message;
        message.number = messageNumber;
        message.wParam = std::move(first);
        message.lParam = std::move(second);
        return message;
    }

    uint32_t Number() const { return number; }
    // The element id of WMU_EP_ADDED and WMU_EP_CHANGED (wParam) and of WMU_EP_REMOVED (lParam);
    // empty for every other message.
    const std::string& ElementId() const;
    // The inner HTML of WMU_EP_ADDED and WMU_EP_CHANGED; empty for every other message.
    const std::string& Html() const;
    // The URL of WMU_OPEN_URL; empty for every other message.
    const std::string& Url() const;

    const std::string& WParam() const { return wParam; }
    const std::string& LParam() const { return lParam; }

  private:
    uint32_t number = 0;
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
    [[nodiscard]] virtual bool Post(WindowMessage& message) = 0;
    // The next WMU_EP_ADDED or WMU_EP_CHANGED for `elementId` shows an endpoint of our own
    // protocol at `url`. Called by the sender just before it posts; a poster that keeps track of
    // the engine's pages listens, the others ignore it.
    virtual void NoteEndpointUrl(const std::string& elementId, const char* url) {
        (void)elementId;
        (void)url;
    }
};

} // namespace orvdsc
