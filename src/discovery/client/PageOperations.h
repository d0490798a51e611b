#pragma once

#include "discovery/client/HResult.h"

#include <memory>
#include <optional>
#include <string>

namespace orvdsc {

// A new endpoint element: a DIV with its id and inner HTML that is not in the page yet.
// Released by destroying it; an element that was never inserted simply never appears.
class EndpointElement {
  public:
    virtual ~EndpointElement() = default;
    // Sets the element's class name. A failure means the endpoint is not to be shown.
    [[nodiscard]] virtual HResult SetClassName(const std::string& className) = 0;
};

// Where InsertEndpointElement puts a new element, as decided by the insert anchor setting.
enum class InsertPlace {
    BodyStart,    // anchor absent or empty: before the body's first child (appended to an
                  // empty body); so the newest endpoint comes first
    BodyEnd,      // anchor exactly "END" (case-sensitive): after the body's last child
    AfterElement, // any other anchor: directly behind the element with that id, as its next
                  // sibling; a missing anchor element inserts nothing and fails with HR_FAIL
};
InsertPlace ClassifyInsertAnchor(const std::optional<std::string>& anchor);

// The operations on the page shown in the window. Main thread only. Every operation returns
// HR_OK or a failure and leaves the page as it was when it fails; none shows anything.
//
// A shell whose page is updated asynchronously (script calls whose results arrive later) may
// report HR_OK for an update it has only queued, provided updates are applied in call order.
// The logic above relies on synchronous results only for QueryPageLoading and
// CreateEndpointElement/SetClassName; it ignores the results of the others.
class PageOperations {
  public:
    virtual ~PageOperations() = default;

    // Starts navigation to `url`; the end of the navigation is not awaited.
    [[nodiscard]] virtual HResult NavigateTo(const std::string& url) = 0;

    // Sets `loading` to true while the page loads, to false once it is ready (loaded,
    // interactive or complete). A failure leaves `loading` unwritten.
    [[nodiscard]] virtual HResult QueryPageLoading(bool& loading) = 0;

    // Makes a DIV element with `id` and inner `html`, not yet in the page.
    [[nodiscard]] virtual HResult
    CreateEndpointElement(const std::string& id, const std::string& html,
                          std::unique_ptr<EndpointElement>& element) = 0;

    // Puts `element` into the page at the place that `anchor` names (see InsertPlace).
    [[nodiscard]] virtual HResult
    InsertEndpointElement(EndpointElement& element, const std::optional<std::string>& anchor) = 0;

    // Removes the element with `id` and everything in it; HR_FAIL when there is none.
    [[nodiscard]] virtual HResult RemoveElementById(const std::string& id) = 0;

    // Replaces the inner HTML of the element with `id`; HR_FAIL when there is none.
    [[nodiscard]] virtual HResult SetElementHtml(const std::string& id,
                                                 const std::string& html) = 0;
};

} // namespace orvdsc
