#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvdsc {

// The single-instance channel: a Unix socket of this user named from the main window's class
// name, in a directory that only this user can enter (see InstanceSocketPath.h: the session's
// runtime directory, else a private directory under /tmp). The first instance binds it and
// answers requests for its window; a later instance finds it bound and talks to the first one.
// A socket file that nobody listens on any more (its instance ended without removing it) is
// replaced. Both sides also check the peer's credentials, so only a process of the same user
// can show or close the window, and a peer of another user counts as no previous instance.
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

    // `name` is the class name. The socket's directory is the one of $XDG_RUNTIME_DIR, else
    // the private fallback under /tmp, fixed rather than taken from $TMPDIR so that every
    // instance of the user finds the same one.
    explicit InstanceChannel(std::string name);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // The socket's path, found on first use; empty when no private directory serves.
    const std::string& SocketPath();

    // Binds the socket. True: this is the first instance and now answers requests with
    // `handlers` on the thread-default main context. False: another instance listens on it
    // (or the socket could not be made, see ClaimFailed).
    [[nodiscard]] bool Claim(Handlers handlers);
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
    InstanceChannel(std::string name, std::optional<std::string> runtimeDir,
                    std::string fallbackRoot);
    [[nodiscard]] int Connect(int& peerPid);
    std::string Request(int fd, const char* line) const;

    std::string name;
    std::optional<std::string> runtimeDir;
    std::string fallbackRoot;
    std::optional<std::string> socketPath;
    bool claimFailed = false;
    std::unique_ptr<Server> server;
};

} // namespace orvdsc
