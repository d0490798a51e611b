#pragma once

#include "discovery/client/ContentStore.h"
#include "discovery/client/ResourceProtocol.h"
#include "discovery/client/SchemeList.h"
#include "discovery/client/win32/BrowserControl.h"
#include "discovery/client/win32/BrowserHost.h"
#include "discovery/client/win32/DomPageOperations.h"
#include "discovery/client/win32/ProtocolFactory.h"

namespace orvdsc {

// The main window's view as the WebBrowser control held by BrowserHost. Create registers the
// "orvdsc" protocol for the process (once) and creates, sites and in-place activates the
// control; the page is reached through the control's document (DomPageOperations). The
// protocol's registration points at this object's factory until the process ends, so make the
// object for the whole process. Main thread (single-threaded apartment) only.
class HostedBrowserControl final : public BrowserControl, private RootPageListener {
  public:
    // `content` outlives the object.
    explicit HostedBrowserControl(const ProgramContent& content);
    HostedBrowserControl(const HostedBrowserControl&) = delete;
    HostedBrowserControl& operator=(const HostedBrowserControl&) = delete;
    ~HostedBrowserControl() override;

    [[nodiscard]] bool Create(HWND__* window, RootPageListener& rootListener) override;
    void Resize(uint32_t width, uint32_t height) override;
    void ExecCommand(uint32_t commandId) override;
    PageOperations& Page() override { return page; }
    void Close() override;

  private:
    // The protocol's reports that the start page or a resource was served, passed on to
    // Create's listener.
    void OnRootPageServed() override;
    void OnResourceServed(std::string_view url) override;

    ContentStore content;
    SchemeList schemes;
    BrowserHost host;
    DomPageOperations page;
    ProtocolFactory protocols;
    RootPageListener* listener = nullptr;
    bool registered = false;
};

} // namespace orvdsc
