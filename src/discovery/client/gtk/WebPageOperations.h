#pragma once

#include "discovery/client/PageOperations.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace orvdsc {

// The page operations on the live DOM of a WebKitWebView. Every change runs as JavaScript in
// the program's own isolated script world, with ids and HTML handed over as arguments of the
// call (a GVariant dictionary) and never spliced into the script text, so nothing a device
// sends can become code of the program. Results are reported as HR_OK once a change is queued,
// as the page side allows.
//
// Changes are queued in call order and sent in batches, one script call per batch: at most one
// call is on its way to the web process at a time, and calls are at least a frame apart, so a
// burst of endpoint messages costs a few calls and a few relayouts of the page, not one per
// element. A batch holds a bounded amount of text, which keeps the main loop's share of one
// call (building its arguments, handing them over) short however large the burst. In the page
// a batch is applied in order; insertions at one place are gathered in a document fragment that
// goes into the page in one step, placed where the one-by-one insertions would have put them.
//
// While the view loads a page, changes wait; they are sent once the load has finished, so they
// reach the page that was loading. The first call to a newly loaded page marks its body as a
// polite live region before its changes, and each insertion marks its container, so that
// screen readers announce new devices; an image in an endpoint's HTML without a text
// alternative gets IconAlternative().
class WebPageOperations : public PageOperations {
  public:
    // `onLoadFinished` (may be empty) runs after each load of the view has finished, once the
    // changes that waited for it are on their way.
    explicit WebPageOperations(WebKitWebView* view, std::function<void()> onLoadFinished = {});
    ~WebPageOperations() override;
    WebPageOperations(const WebPageOperations&) = delete;
    WebPageOperations& operator=(const WebPageOperations&) = delete;

    [[nodiscard]] HResult NavigateTo(const std::string& url) override;
    [[nodiscard]] HResult QueryPageLoading(bool& loading) override;
    [[nodiscard]] HResult CreateEndpointElement(const std::string& id, const std::string& html,
                                                std::unique_ptr<EndpointElement>& element) override;
    [[nodiscard]] HResult InsertEndpointElement(EndpointElement& element,
                                                const std::optional<std::string>& anchor) override;
    [[nodiscard]] HResult RemoveElementById(const std::string& id) override;
    [[nodiscard]] HResult SetElementHtml(const std::string& id, const std::string& html) override;

    // Sends every queued change now, whatever the pacing, unless a page is loading.
    void Flush();

    // For tests and benchmarks: script calls sent and not yet answered by the web process,
    // changes queued and not yet sent, changes whose call has been answered (they are in the
    // page), and the script calls sent so far.
    unsigned CallsInFlight() const;
    std::size_t QueuedChanges() const;
    std::size_t ChangesDone() const;
    unsigned CallsSent() const { return callsSent; }

    // The name of the isolated script world the changes run in.
    static const char* WorldName();
    // The text alternative given to an endpoint's images that have none.
    static const char* IconAlternative();

    // The state that answers of calls in flight reach (opaque; public for the C callbacks).
    struct Shared;
    void OnLoadChanged(int loadEvent);

  private:
    // Changes in the order they were asked for: one letter each in `ops`, their strings one
    // after another in `text`, the strings' lengths in UTF-16 units in `lengths`; `changes`
    // counts them.
    struct Batch {
        std::string ops;
        std::string text;
        std::string lengths;
        std::size_t changes = 0;
    };
    Batch& OpenBatch();
    static void AddString(Batch& batch, const std::string& value);
    void ScheduleSend();
    void SendOne();
    void OnCallFinished();
    static int OnSendSource(void* data);
    static void OnCallDone(void* source, void* result, void* data);

    WebKitWebView* view;
    std::function<void()> onLoadFinished;
    std::deque<Batch> batches;
    unsigned sendSource = 0;
    long long lastSendMicros = 0;
    unsigned callsSent = 0;
    bool markLiveRegion = false;
    std::shared_ptr<Shared> shared;
};

} // namespace orvdsc
