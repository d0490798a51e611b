#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace orvdsc::test {

// The private network for the sources' tests: a network and mount namespace with loopback and a
// veth pair d0/d1, d0 at DEVICE_ADDRESS/24 with the multicast route, a tmpfs over /run and an
// empty folder over Avahi's service folder. Nothing sent inside it reaches another network.
constexpr const char* DEVICE_ADDRESS = "10.77.0.1";

// True in the copy of the test executable that runs inside the namespace.
bool InsidePrivateNamespace();

// Runs the test `filter` (a gtest filter) again inside a new private namespace and returns its
// exit status, or a reason to skip (namespaces not permitted, a daemon not installed).
struct NamespaceRun {
    std::optional<std::string> skipReason;
    int exitStatus = -1;
};
NamespaceRun RunInPrivateNamespace(const std::string& filter);

// The same for any program that uses the rig: runs this executable again inside a new private
// namespace with `arguments`.
NamespaceRun RunSelfInPrivateNamespace(const std::vector<std::string>& arguments);

// A temporary folder, removed with its files.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path; }
    std::string Write(const std::string& name, const std::string& content) const;

  private:
    std::string path;
};

// A system bus of the test's own (a dbus-daemon with a permissive policy on a socket in a temp
// folder); DBUS_SYSTEM_BUS_ADDRESS points at it while the object lives.
class PrivateSystemBus {
  public:
    PrivateSystemBus();
    ~PrivateSystemBus();
    bool Ready() const { return !address.empty(); }
    const std::string& Address() const { return address; }

  private:
    TempFolder folder;
    std::unique_ptr<ChildProcess> daemon;
    std::string address;
};

// An avahi-daemon on the private bus, on d0 only, IPv4, no wide area, no static services.
class AvahiDaemon {
  public:
    AvahiDaemon();
    ~AvahiDaemon();
    void Start();
    void Stop();

  private:
    TempFolder folder;
    std::string config;
    std::unique_ptr<ChildProcess> daemon;
};

} // namespace orvdsc::test
