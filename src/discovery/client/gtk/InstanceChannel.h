#pragma once

#include <functional>
#include <memory>
#include <string>

namespace orvdsc {

// The single-instance channel: a per-user abstract Unix socket named from the main window's
// class name and the user id. The first instance binds the name and answers requests for its
// window; a later instance finds the name taken and talks to the first one. Both sides check
// the peer's credentials, so only a process of the same user can show or close the window, and
// a name held by another user counts as no previous instance at all.
//
// Wire format, one request line per connection, one reply line:
//   "QUERY\n"               -> "WINDOW\n" or "NOWINDOW\n"
//   "SHOW <show command>\n" -> "SHOWN\n" or "NOWINDOW\n"
//   "CLOSE\n"               -> "CLOSING\n" or "NOWINDOW\n"
class InstanceChannel {
  public:
    // Handlers of the first instance, called on the main thread. Each returns whether a main
    // window existed (and so was shown or asked to close).
    struct Handlers {
        std::function<bool()> hasWindow;
        std::function<bool(int showCommand)> show;
        std::function<bool()> close;
    };

    enum class Answer {
        NoPrevious,   // nothing answered under the name, or not a process of this user
        NoWindow,     // the previous instance has no window yet; nothing was done
        HasWindow,    // the previous instance has its main window
        Shown,        // its window was asked to show itself
        CannotWatch,  // its process cannot be watched, so it was not asked to close
        Ended,        // it was asked to close and ended within the wait
        StillRunning, // it was asked to close and still ran when the wait was over
    };

    // `name` is the class name; the user id is appended to it.
    explicit InstanceChannel(std::string name);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Binds the name. True: this is the first instance and now answers requests with
    // `handlers` on the thread-default main context. False: the name was taken (or the
    // socket could not be made, see ClaimFailed).
    bool Claim(Handlers handlers);
    bool ClaimFailed() const { return claimFailed; }

    // Asks whether a previous instance answers and has its window: NoPrevious, NoWindow or
    // HasWindow.
    Answer QueryPrevious();

    // Asks the previous instance to show its window: NoPrevious, NoWindow or Shown.
    Answer ShowPrevious(int showCommand);

    // Asks the previous instance to close its window, then waits up to `waitMs` for that
    // process to end: NoPrevious, CannotWatch, NoWindow, Ended or StillRunning.
    Answer ClosePrevious(int waitMs);

  private:
    struct Server;
    int Connect(int& peerPid) const;
    std::string Request(int fd, const char* line) const;

    std::string name;
    bool claimFailed = false;
    std::unique_ptr<Server> server;
};

} // namespace orvdsc
