#pragma once

#include "discovery/client/PageOperations.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace orvdsc {

// The page operations on the live DOM of a WebKitWebView. Every change runs as JavaScript in
// the program's own isolated script world, with ids and HTML handed over as arguments of the
// call and never spliced into the script text, so nothing a device sends can become code of
// the program. Changes are queued and sent in one call at the next turn of the main loop, in
// call order: a burst of endpoint messages costs one round trip to the web process, not one
// per element. Their results are reported as S_OK once queued, as the page side allows.
class WebPageOperations : public PageOperations {
  public:
    explicit WebPageOperations(WebKitWebView* view);
    ~WebPageOperations() override;
    WebPageOperations(const WebPageOperations&) = delete;
    WebPageOperations& operator=(const WebPageOperations&) = delete;

    HResult NavigateTo(const std::string& url) override;
    HResult QueryPageLoading(bool& loading) override;
    HResult CreateEndpointElement(const std::string& id, const std::string& html,
                                  std::unique_ptr<EndpointElement>& element) override;
    HResult InsertEndpointElement(EndpointElement& element,
                                  const std::optional<std::string>& anchor) override;
    HResult RemoveElementById(const std::string& id) override;
    HResult SetElementHtml(const std::string& id, const std::string& html) override;

    // Sends what is queued now instead of at the next turn of the loop.
    void Flush();

    // Script calls sent and not yet answered by the web process (for tests and benchmarks).
    unsigned CallsInFlight() const { return *inFlight; }

    // The name of the isolated script world the changes run in.
    static const char* WorldName();

  private:
    struct Change {
        const char* op;
        std::string id;
        std::string html;
        std::optional<std::string> className;
        std::string place;
        std::string anchor;
    };
    void Queue(Change change);
    static int OnFlushIdle(void* data);
    static void OnCallDone(void* source, void* result, void* data);

    WebKitWebView* view;
    std::vector<Change> pending;
    unsigned flushSource = 0;
    // Shared with the calls in flight, so that an answer after destruction stays harmless.
    std::shared_ptr<unsigned> inFlight;
};

} // namespace orvdsc
