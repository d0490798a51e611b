#pragma once

#include "discovery/client/PageOperations.h"
#include "discovery/client/win32/BrowserControl.h"

namespace orvdsc {

// A view that shows nothing: it accepts every navigation and reports its page as still loading,
// so that the window runs its start-up and message loop while the hosted browser is not linked.
// The page operations fail and change nothing.
class StubBrowserControl : public BrowserControl, private PageOperations {
  public:
    bool Create(HWND__* window) override;
    void Resize(uint32_t, uint32_t) override {}
    void ExecCommand(uint32_t) override {}
    PageOperations& Page() override { return *this; }
    void Close() override { created = false; }

  private:
    HResult NavigateTo(const std::string& url) override;
    HResult QueryPageLoading(bool& loading) override;
    HResult CreateEndpointElement(const std::string& id, const std::string& html,
                                  std::unique_ptr<EndpointElement>& element) override;
    HResult InsertEndpointElement(EndpointElement& element,
                                  const std::optional<std::string>& anchor) override;
    HResult RemoveElementById(const std::string& id) override;
    HResult SetElementHtml(const std::string& id, const std::string& html) override;

    bool created = false;
};

} // namespace orvdsc
