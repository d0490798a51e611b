#pragma once

#include "discovery/engine/Endpoint.h"
#include "text/Memory.h"

#include <cstdint>

namespace orvdsc {

class ContentStore;
class WindowMessagePoster;

// The program's endpoint: renders itself through the resource TEMPLATE BODY and tells the main
// window about itself with WMU_EP_ADDED (once, when entered into the table) and WMU_EP_CHANGED
// (after each change of its attributes). Every operation runs on the discovery worker.
//
// An endpoint whose scheme is not listed in LIST SCHEME is hidden: decided once in OnAdded, it
// then posts nothing until it expires (the removal is still posted; the page ignores unknown ids).
// Failures to render or to post are silent and leave the view working.
class EndpointView : public Endpoint {
  public:
    // Takes `attributes` over. Gives the view an element id that is unique in this run.
    EndpointView(AttrList attributes, uint32_t address, uint32_t port, const ContentStore& content,
                 WindowMessagePoster& poster);

    void OnAdded() override;
    void OnChanged() override;

    // The HTML fragment of the endpoint (UTF-8, release with MemFree), or NULL when the template
    // is missing, its evaluation fails or it wrote nothing.
    CString RenderEndpoint();

    // True when LIST SCHEME exists and does not list this endpoint's scheme exactly.
    bool IsHiddenScheme() const;

    const ContentStore& Content() const { return content; }

    bool hidden = false;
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
