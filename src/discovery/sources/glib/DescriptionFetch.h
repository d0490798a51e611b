#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string>

typedef struct _SoupSession SoupSession;

namespace orvdsc {

// One bounded GET of a device description: no redirect is followed, a body over `maxBytes` or a
// fetch that takes longer than the deadline fails, and the body is read in pieces as it comes.
// The result is delivered once through `done`, on the session's main context; destroying the
// fetch before that cancels it and `done` is never called.
class DescriptionFetch {
  public:
    using Done = std::function<void(bool ok, std::string body)>;

    DescriptionFetch(SoupSession* session, GMainContext* context, const std::string& url,
                     std::size_t maxBytes, unsigned deadlineSeconds, Done done);
    ~DescriptionFetch();
    DescriptionFetch(const DescriptionFetch&) = delete;
    DescriptionFetch& operator=(const DescriptionFetch&) = delete;

    // A session fit for descriptions on the local network: no proxy, short I/O time-outs, a few
    // connections. Made for the thread-default main context of the caller.
    static SoupSession* NewSession(unsigned ioTimeoutSeconds);

    struct State;

  private:
    std::shared_ptr<State> state;
};

} // namespace orvdsc
