#pragma once

#include "discovery/engine/Endpoint.h"
#include "text/Memory.h"

#include <cstdint>

namespace orvdsc {

class ContentStore;
class WindowMessagePoster;

// The program's endpoint: renders itself through the resource TEMPLATE BODY and keeps the main
// window's page in line with itself when it is entered into the table and after each change of
// its attributes. Every operation runs on the discovery worker.
//
// The scheme list (LIST SCHEME) is applied on every render, because a device may change its
// "scheme" at any time: an endpoint whose scheme is not listed is hidden. The page learns of an
// endpoint with WMU_EP_ADDED when it is first rendered with a listed scheme, of its changes with
// WMU_EP_CHANGED, and with WMU_EP_REMOVED when its scheme leaves the list (it stays in the table
// and comes back with WMU_EP_ADDED once its scheme is listed again). So the page is never told
// of a change or removal of an element it does not have. Failures to render or to post are
// silent and leave the view working; a failed WMU_EP_ADDED is tried again at the next change.
class EndpointView : public Endpoint {
  public:
    // Takes `attributes` over. Gives the view an element id that is unique in this run.
    EndpointView(AttrList attributes, uint32_t address, uint32_t port, const ContentStore& content,
                 WindowMessagePoster& poster);

    void OnAdded() override;
    void OnChanged() override;

    // Applies the scheme list and tells the page what became of the endpoint: added, changed or
    // removed. OnAdded and OnChanged both come here.
    void Publish();

    // The HTML fragment of the endpoint (UTF-8, release with MemFree), or NULL when the template
    // is missing, its evaluation fails or it wrote nothing.
    CString RenderEndpoint();

    // True when LIST SCHEME exists and does not list this endpoint's scheme exactly.
    bool IsHiddenScheme() const;

    // The scheme list rejected the endpoint's scheme at the latest render.
    bool hidden = false;
    // The page has the endpoint's element: a WMU_EP_ADDED was posted and no WMU_EP_REMOVED since.
    bool shown = false;
    // "ep_", 8 hex digits of the object's address, "_", the view sequence number in upper-case
    // hex: at most 20 characters of letters, digits and underscores, so it serves as an HTML id.
    char elementId[21] = {};

  private:
    const ContentStore& content;
    WindowMessagePoster& poster;
};

// Views constructed so far in this process; the next view's sequence number.
uint32_t ViewSequence();

} // namespace orvdsc
