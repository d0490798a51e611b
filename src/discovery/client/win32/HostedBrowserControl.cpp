/*
 * Ties the program content, the browser host, DOM page access and the "orvdsc" protocol factory
 * into the main window's browser view. The constructor wires the members in declaration order, and
 * each one takes a member built before it. Create registers the protocol only once, however often
 * it is called, and then builds the browser. Reports of served pages pass through this object to
 * whichever listener Create last received.
 */
#include "discovery/client/win32/HostedBrowserControl.h"

namespace orvdsc {

// Order matters here: `schemes`, `host` and `page` each refer to the member before them, and
// `protocols` reports back to this object.
HostedBrowserControl::HostedBrowserControl(const ProgramContent& programContent)
    : content(programContent), schemes(content), host(schemes), page(host),
      protocols(content, this) {}

HostedBrowserControl::~HostedBrowserControl() {
    Close();
}

bool HostedBrowserControl::Create(HWND__* window, RootPageListener& rootListener) {
    if (window == nullptr) {
        return false;
    }
    // The listener is set before the protocol can serve anything, so the first report already
    // reaches it.
    listener = &rootListener;
    if (!registered) {
        if (FAILED(RegisterResourceProtocol(protocols))) {
            return false;
        }
        registered = true;
    }
    return SUCCEEDED(host.CreateBrowser(window));
}

void HostedBrowserControl::Resize(uint32_t width, uint32_t height) {
    host.ResizeBrowser(static_cast<int>(width), static_cast<int>(height));
}

void HostedBrowserControl::ExecCommand(uint32_t commandId) {
    host.ExecBrowserCommand(commandId);
}

void HostedBrowserControl::Close() {
    host.CloseBrowser();
    // Cleared so that later reports from the protocol are dropped instead of reaching a listener
    // that may be gone.
    listener = nullptr;
}

void HostedBrowserControl::OnRootPageServed() {
    if (listener != nullptr) {
        listener->OnRootPageServed();
    }
}

void HostedBrowserControl::OnResourceServed(std::string_view url) {
    if (listener != nullptr) {
        listener->OnResourceServed(url);
    }
}

} // namespace orvdsc
