#pragma once

#include "discovery/client/WindowMessages.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvdsc {

// The URLs that the page shows for endpoints of our own protocol, so that a row of another
// source for the same page stays out of the list while ours is there (our own answer wins).
//
// The engine's views post through it: a view notes its URL just before it posts (worker
// thread), Post passes the message on and remembers, in posting order, which element id and
// URL it carried. The main loop hands every delivered message to Delivered, which matches the
// engine's messages against that queue (messages posted past the registry, such as the other
// sources' rows, never match), keeps the set of shown URLs and says which URLs appeared or went.
class OrvpUrlRegistry : public WindowMessagePoster {
  public:
    explicit OrvpUrlRegistry(WindowMessagePoster& next) : target(next) {}

    [[nodiscard]] bool Post(WindowMessage& message) override;
    // Worker thread: the next message for `elementId` shows the endpoint at this URL.
    void NoteEndpointUrl(const std::string& elementId, const char* url) override;

    struct Change {
        std::string url;
        bool shown = false; // true: the page now shows an endpoint of ours with this URL
    };
    // Main loop: the message is about to reach the window. Returns the URLs whose state changed
    // (a change of scheme can end one URL and start another).
    std::vector<Change> Delivered(const WindowMessage& message);

    // Main loop, after the engine stopped (its endpoints go without messages): forgets every
    // page and every message still on its way, so that no page of ours is thought shown.
    void Reset();

    // Main loop: whether an endpoint of ours with this URL is on the page.
    bool Shows(const std::string& url) const { return shownUrls.count(url) != 0; }

  private:
    struct InFlight {
        uint32_t number = 0;
        std::string elementId;
        std::string url;
    };
    void Forget(const std::string& elementId, std::vector<Change>& changes);

    WindowMessagePoster& target;
    std::mutex lock; // guards pending and inFlight
    std::map<std::string, std::string> pending;
    std::deque<InFlight> inFlight;
    std::map<std::string, std::string> onPage; // element id -> URL on the page (main loop)
    std::map<std::string, unsigned> shownUrls; // URL -> endpoints of ours that show it
};

} // namespace orvdsc
