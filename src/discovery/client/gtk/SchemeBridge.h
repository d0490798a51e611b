#pragma once

#include "discovery/client/ResourceProtocol.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace orvdsc {

// Serves the "orvdsc" URL scheme of a web context from the program's content: each request
// gets its own ResourceProtocol, whose Start reports to a sink here and whose body is read with
// Read until HR_FALSE; the request is then finished with the reported MIME type and the bytes,
// or with an error carrying the failure code, so that a failed page shows as such in the view.
// Requests arrive on the main thread.
class SchemeBridge {
  public:
    static constexpr const char* SCHEME = "orvdsc";

    // `content` and `listener` (may be null) must outlive the context.
    SchemeBridge(const ContentStore& content, RootPageListener* listener);
    SchemeBridge(const SchemeBridge&) = delete;
    SchemeBridge& operator=(const SchemeBridge&) = delete;

    // Registers the scheme on `context`; the bridge must outlive the context.
    void Register(WebKitWebContext* context);

    // Serves one request (public for the scheme callback).
    void Serve(WebKitURISchemeRequest* request);

    // The content the bridge serves the page from.
    const ContentStore& Content() const { return content; }

    // Requests served so far, successful or not (for tests).
    unsigned Requests() const { return requests; }

  private:
    const ContentStore& content;
    RootPageListener* listener;
    unsigned requests = 0;
};

} // namespace orvdsc
