/*
 * Stands in for a real browser. It records only whether Create got a window, always reports the
 * page as loading, and fails every DOM operation.
 */
#include "discovery/client/win32/StubBrowserControl.h"

namespace orvdsc {

bool StubBrowserControl::Create(HWND__* window) {
    created = window != nullptr;
    return created;
}

HResult StubBrowserControl::NavigateTo(const std::string&) {
    // Succeeds only after a Create call that was given a window.
    return created ? HR_OK : HR_FAIL;
}

HResult StubBrowserControl::QueryPageLoading(bool& loading) {
    // Always reports loading, so callers never see a page finish.
    loading = true;
    return HR_OK;
}

HResult StubBrowserControl::CreateEndpointElement(const std::string&, const std::string&,
                                                  std::unique_ptr<EndpointElement>&) {
    return HR_FAIL;
}

HResult StubBrowserControl::InsertEndpointElement(EndpointElement&,
                                                  const std::optional<std::string>&) {
    return HR_FAIL;
}

HResult StubBrowserControl::RemoveElementById(const std::string&) {
    return HR_FAIL;
}

HResult StubBrowserControl::SetElementHtml(const std::string&, const std::string&) {
    return HR_FAIL;
}

} // namespace orvdsc
