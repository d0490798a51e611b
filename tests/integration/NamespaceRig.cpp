/*
 * Builds private network namespaces for the interface tests. RunInPrivateNamespace re-runs this
 * test binary under `unshare -n`, with a marker variable that InNamespaceChild sees in the child.
 * DeviceNamespace joins the current namespace to a device namespace owned by its own thread. The
 * constructor and Serve take turns through `mutex` and `changed`: Serve publishes its thread id
 * (or -1), and the constructor builds the veth pair with the far end inside that namespace, then
 * sets `linked`. Serve then opens the responder and publishes `openStatus`, and the constructor
 * brings up the near end.
 */
#include "integration/NamespaceRig.h"

#include <cstdlib>
#include <net/if.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "text/Status.h"

namespace orvdsc::test {

bool InNamespaceChild(const char* mark) {
    return std::getenv(mark) != nullptr;
}

int RunInPrivateNamespace(const char* mark, const char* filter) {
    // This probe tells a refused unshare (-1, so the caller skips) apart from a test that fails.
    if (std::system("unshare -n true >/dev/null 2>&1") != 0) {
        return -1;
    }
    char self[4096];
    // readlink writes no terminating NUL, so one byte is kept free for it.
    ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
    if (size <= 0) {
        return -1;
    }
    self[size] = '\0';
    // For mark M and filter F this runs: unshare -n sh -c 'ip link set lo up && M=1 exec "$0"
    // --gtest_brief=1 --gtest_filter=F' '<binary path>'.
    const std::string command = std::string("unshare -n sh -c 'ip link set lo up && ") + mark +
                                "=1 exec \"$0\" --gtest_brief=1 --gtest_filter=" + filter + "' '" +
                                self + "'";
    const int status = std::system(command.c_str());
    // An exit by signal is reported as the failure status 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

bool OnlyLoopbackExists() {
    struct if_nameindex* names = if_nameindex();
    bool onlyLoopback = names != nullptr;
    // The list that if_nameindex returns ends at an entry with index 0.
    for (struct if_nameindex* name = names; name != nullptr && name->if_index != 0; ++name) {
        onlyLoopback = onlyLoopback && std::string(name->if_name) == "lo";
    }
    if_freenameindex(names);
    return onlyLoopback;
}

bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

DeviceNamespace::DeviceNamespace(std::string near, std::string nearIp, std::string far,
                                 std::string farIp, std::vector<std::string> fields)
    : nearName(std::move(near)), nearAddress(std::move(nearIp)), farName(std::move(far)),
      farAddress(std::move(farIp)), devices(std::move(fields)), thread([this] { Serve(); }) {
    {
        std::unique_lock<std::mutex> lock(mutex);
        // If Serve could not unshare, it publishes -1, and the constructor returns with `ready`
        // never set.
        changed.wait(lock, [this] { return threadId != 0; });
        if (threadId < 0) {
            return;
        }
    }
    // The far end first, with the responder listening, then the near end: a query can only
    // leave here once someone there can hear it.
    const std::string inside = "nsenter --net=" + NamespacePath() + " sh -c '";
    bool made =
        Shell("ip link add " + nearName + " type veth peer name " + farName + " netns " +
              std::to_string(threadId) + " && " + inside + "ip link set lo up && ip addr add " +
              farAddress + "/24 dev " + farName + " && ip link set " + farName +
              " up && ip route add 224.0.0.0/4 dev " + farName + "'");
    {
        std::lock_guard<std::mutex> lock(mutex);
        linked = true;
    }
    changed.notify_all();
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The near end stays down until the responder has opened, or failed to open, its sockets.
        changed.wait(lock, [this] { return openStatus != -1; });
    }
    made = made && openStatus == ST_OK &&
           Shell("ip addr add " + nearAddress + "/24 dev " + nearName + " && ip link set " +
                 nearName + " up");
    ready = made;
}

DeviceNamespace::~DeviceNamespace() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        linked = true; // a constructor that gave up early must not leave the thread waiting
    }
    changed.notify_all();
    // Stop lets responder.Run return, so the join below can end.
    responder.Stop();
    thread.join();
}

bool DeviceNamespace::RemoveLink() {
    return Shell("ip link del " + nearName);
}

std::string DeviceNamespace::NamespacePath() const {
    // unshare acted on one thread only, so the namespace is reached through that thread's task
    // entry.
    return "/proc/" + std::to_string(getpid()) + "/task/" + std::to_string(threadId) + "/ns/net";
}

void DeviceNamespace::Serve() {
    const bool moved = unshare(CLONE_NEWNET) == 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        threadId = moved ? static_cast<long>(syscall(SYS_gettid)) : -1;
        changed.notify_all();
        if (!moved) {
            return;
        }
        // Serve waits here until the far end exists and is up, so the responder's Open sees it.
        changed.wait(lock, [this] { return linked; });
    }
    // Opened here, so that the sockets and the interface list are this namespace's.
    for (const std::string& device : devices) {
        static_cast<void>(responder.AddDevice(device.c_str(), 0));
    }
    ResponderConfig config;
    config.socketOptions = {"mcast:238.17.40.9"};
    const int status = responder.Open(config);
    {
        std::lock_guard<std::mutex> lock(mutex);
        openStatus = status;
    }
    changed.notify_all();
    // Runs here too: the responder lists the interfaces again now and then.
    responder.Run();
}

} // namespace orvdsc::test
