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

    HResult NavigateTo(const std::string& url) override;
    HResult QueryPageLoading(bool& loading) override;
    HResult CreateEndpointElement(const std::string& id, const std::string& html,
                                  std::unique_ptr<EndpointElement>& element) override;
    HResult InsertEndpointElement(EndpointElement& element,
                                  const std::optional<std::string>& anchor) override;
    HResult RemoveElementById(const std::string& id) override;
    HResult SetElementHtml(const std::string& id, const std::string& html) override;

  private:
    BrowserHost& host;
};

} // namespace orvdsc
