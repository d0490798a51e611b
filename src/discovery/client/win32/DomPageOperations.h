#pragma once

#include "discovery/client/PageOperations.h"

namespace orvdsc {

class BrowserHost;

// The page operations on the document object model of the control that `host` holds
// (IHTMLDocument2/3, IHTMLElement, IHTMLDOMNode), synchronously: each returns the first failing
// HRESULT and leaves the page as it was. Where an element goes is decided by
// ClassifyInsertAnchor. Main thread only; `host` must outlive the object.
class DomPageOperations final : public PageOperations {
  public:
    explicit DomPageOperations(BrowserHost& host);

    [[nodiscard]] HResult NavigateTo(const std::string& url) override;
    [[nodiscard]] HResult QueryPageLoading(bool& loading) override;
    [[nodiscard]] HResult CreateEndpointElement(const std::string& id, const std::string& html,
                                                std::unique_ptr<EndpointElement>& element) override;
    [[nodiscard]] HResult InsertEndpointElement(EndpointElement& element,
                                                const std::optional<std::string>& anchor) override;
    [[nodiscard]] HResult RemoveElementById(const std::string& id) override;
    [[nodiscard]] HResult SetElementHtml(const std::string& id, const std::string& html) override;

  private:
    BrowserHost& host;
};

} // namespace orvdsc
