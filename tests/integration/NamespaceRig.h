#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/device/Responder.h"

namespace orvdsc::test {

// True when the process runs in the child that RunInPrivateNamespace started (the environment
// holds `mark`).
bool InNamespaceChild(const char* mark);

// Runs this test program again, inside a private network namespace made with `unshare -n`, with
// only the test `filter`, the environment variable `mark` set and loopback up; returns its exit
// status, or -1 when namespaces are not permitted here (the caller skips).
int RunInPrivateNamespace(const char* mark, const char* filter);

// True when loopback is the only interface, as in a namespace just made. Tests that make
// interfaces refuse to run anywhere else.
bool OnlyLoopbackExists();

// Runs a shell command; true when it exited with 0.
bool Shell(const std::string& command);

// Devices in a network namespace of their own, joined to this one by a veth pair: `nearName`
// here with `nearAddress`/24, `farName` there with `farAddress`/24 and the multicast range routed
// to it. A responder there answers for `devices` (query strings) with its default settings
// (queries at 1176 to the group 238.17.40.9, answers at 1175), on a thread that lives in that
// namespace. The link is made by the constructor; nothing exists outside the namespaces the
// test made.
class DeviceNamespace {
  public:
    DeviceNamespace(std::string nearName, std::string nearAddress, std::string farName,
                    std::string farAddress, std::vector<std::string> devices);
    ~DeviceNamespace();
    DeviceNamespace(const DeviceNamespace&) = delete;
    DeviceNamespace& operator=(const DeviceNamespace&) = delete;

    // True when the link is up and the responder answers.
    bool Ready() const { return ready; }
    Responder& Devices() { return responder; }
    // Takes the near end away (the far end goes with it).
    bool RemoveLink();

  private:
    void Serve();
    std::string NamespacePath() const;

    const std::string nearName;
    const std::string nearAddress;
    const std::string farName;
    const std::string farAddress;
    const std::vector<std::string> devices;
    Responder responder;
    std::mutex mutex;
    std::condition_variable changed;
    long threadId = 0;   // the serving thread's id once it has its namespace, -1 on failure
    bool linked = false; // the far end exists: the responder may open
    int openStatus = -1; // the responder's, once it tried
    bool ready = false;
    std::thread thread;
};

} // namespace orvdsc::test
