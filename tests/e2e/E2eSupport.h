#pragma once

#include "discovery/device/Responder.h"

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

// Helpers of the window's end-to-end tests: the real main loop driven until a condition holds
// (never a fixed sleep), script read-back of the live page, devices answering on loopback, the
// user's default URL handler replaced by a recorder, and the X tools that act as the user.
namespace orvdsc::test {

// Runs the thread-default main loop until `done` holds or `timeoutMs` passed; true when it
// held. The loop wakes at least every few milliseconds to look at the condition.
bool RunUntil(const std::function<bool()>& done, int timeoutMs);

// Runs the main loop for `milliseconds` (to let events that must NOT happen have their chance).
void RunFor(int milliseconds);

// Evaluates `script` in a world of the tests' own (it sees the DOM, not the program's world)
// and returns its result as a string (JSON.stringify it for structures); nothing on error or
// time-out.
std::optional<std::string> Evaluate(WebKitWebView* view, const std::string& script,
                                    int timeoutMs = 5000);

// The ids of the body's element children in order, as a JSON array text.
std::string BodyChildIds(WebKitWebView* view);

// Waits until `script` evaluates to `expected`; returns the last value seen.
std::string WaitForValue(WebKitWebView* view, const std::string& script,
                         const std::string& expected, int timeoutMs);

// Devices as (query-string fields, dotted source address).
using DeviceList = std::vector<std::pair<std::string, std::string>>;

// A responder on loopback serving the given devices (fields, dotted source address) from its
// own thread until Stop or destruction.
class LoopbackDevices {
  public:
    static constexpr uint16_t QUERY_PORT = 41176;
    static constexpr uint16_t RESPONSE_PORT = 41175;

    explicit LoopbackDevices(DeviceList devices, uint16_t queryPort = QUERY_PORT,
                             std::vector<std::string> options = {"bind:127.0.0.1"},
                             uint16_t responsePort = RESPONSE_PORT);
    ~LoopbackDevices();
    LoopbackDevices(const LoopbackDevices&) = delete;
    LoopbackDevices& operator=(const LoopbackDevices&) = delete;

    // 0, or the status of the failed step.
    int Start();
    void Stop();
    Responder& Get() { return responder; }

  private:
    std::vector<std::pair<std::string, std::string>> devices;
    ResponderConfig config;
    Responder responder;
    std::thread thread;
};

// The user's default handler for http, https, PDF and plain text files (so that an opened
// file:// URL is seen, too), replaced by a recorder that appends each URL it is given to a file.
// Installs itself in temporary XDG data and config folders through the environment, so it must
// be made before anything asks GIO for an application (at the start of the test program).
class FakeDefaultHandler {
  public:
    FakeDefaultHandler();
    ~FakeDefaultHandler();

    // The URLs received so far, one per launch.
    std::vector<std::string> Received() const;
    const std::string& Folder() const { return folder; }

  private:
    std::string folder;
};

// Runs a command line with /bin/sh; its exit status, or -1.
int Shell(const std::string& command);

// Whether the test process may make network namespaces (root with unshare permitted).
bool NamespacesPermitted();

// The X window id of a GTK window, for xdotool.
unsigned long XWindowOf(void* gtkWindow);

// Saves a screenshot of the whole X screen to `path` (ImageMagick's import); true on success.
bool Screenshot(const std::string& path);

} // namespace orvdsc::test
