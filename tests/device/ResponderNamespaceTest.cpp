// The responder's on-link check against the real kernel: two private network namespaces joined
// by a veth pair, and queriers on the far side that ask from an address on the link and from one
// that is not. Nothing here leaves the namespaces the test makes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "discovery/device/Responder.h"
#include "discovery/engine/SocketUtil.h"
#include "discovery/engine/UdpChannel.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

const char CHILD_MARK[] = "ORVDSC_RESPONDER_NETNS_CHILD";

// True when loopback is the only interface, as in a namespace just made.
bool OnlyLoopbackExists() {
    struct if_nameindex* names = if_nameindex();
    bool onlyLoopback = names != nullptr;
    for (struct if_nameindex* name = names; name != nullptr && name->if_index != 0; ++name) {
        onlyLoopback = onlyLoopback && std::string(name->if_name) == "lo";
    }
    if_freenameindex(names);
    return onlyLoopback;
}

// A thread that moves to a network namespace of its own; work handed to Run runs there, so the
// sockets it opens belong to that namespace (and keep belonging to it on any thread).
class FarSide {
  public:
    FarSide() : thread([this] { Serve(); }) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return threadId != 0; });
    }
    ~FarSide() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }
    FarSide(const FarSide&) = delete;
    FarSide& operator=(const FarSide&) = delete;

    bool Ready() const { return threadId > 0; }
    std::string Id() const { return std::to_string(threadId); }
    std::string NamespacePath() const {
        return "/proc/" + std::to_string(getpid()) + "/task/" + Id() + "/ns/net";
    }
    void Run(const std::function<void()>& work) {
        std::promise<void> finished;
        std::future<void> done = finished.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex);
            job = [&] {
                work();
                finished.set_value();
            };
        }
        changed.notify_all();
        done.wait();
    }

  private:
    void Serve() {
        const bool moved = unshare(CLONE_NEWNET) == 0;
        std::unique_lock<std::mutex> lock(mutex);
        threadId = moved ? static_cast<long>(syscall(SYS_gettid)) : -1;
        changed.notify_all();
        for (;;) {
            changed.wait(lock, [this] { return stopping || job; });
            if (stopping) {
                return;
            }
            std::function<void()> work = std::move(job);
            job = nullptr;
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job;
    bool stopping = false;
    long threadId = 0;
    std::thread thread;
};

bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Here: 10.9.0.1/24 on v0, and a route to 10.66.0.0/16 through the far side, so that an answer
// to the off-link querier would reach it. There: 10.9.0.2/24 and 10.66.0.2/32 on v1. False when
// veth interfaces cannot be made.
bool LinkToFarSide(const FarSide& far) {
    return Shell("ip link set lo up && ip link add v0 type veth peer name v1 netns " + far.Id() +
                 " && nsenter --net=" + far.NamespacePath() +
                 " sh -c 'ip link set lo up && ip addr add 10.9.0.2/24 dev v1 && "
                 "ip addr add 10.66.0.2/32 dev v1 && ip link set v1 up' && "
                 "ip addr add 10.9.0.1/24 dev v0 && ip link set v0 up && "
                 "ip route add 10.66.0.0/16 via 10.9.0.2 dev v0");
}

// The off-link querier (bound to 10.66.0.2 on the far side) is reachable from here, so only the
// on-link check kept the responder's answer from it.
void ExpectReachableFromHere(UdpChannel& offLink, uint16_t offLinkPort) {
    UdpChannel probe;
    uint16_t probePort = 0;
    const char* const probeOptions[] = {nullptr};
    ASSERT_EQ(probe.Open(probePort, probeOptions), ST_OK);
    ASSERT_EQ(probe.SendTo("x", 1, AddressFromOctets(10, 66, 0, 2), offLinkPort), ST_OK);
    char buffer[1380];
    uint32_t length = sizeof buffer - 1;
    uint32_t from = 0;
    uint16_t fromPort = 0;
    EXPECT_EQ(offLink.Receive(buffer, length, from, fromPort, 5), ST_OK);
}

void RunInsideNamespace() {
    ASSERT_TRUE(OnlyLoopbackExists()) << "refusing to make interfaces outside a private namespace";
    FarSide far;
    ASSERT_TRUE(far.Ready()) << "the far side could not get a namespace of its own";
    if (!LinkToFarSide(far)) {
        GTEST_SKIP() << "veth interfaces cannot be made here";
    }

    Responder responder;
    ASSERT_EQ(responder.AddDevice("port=8080&descr=far", 0), ST_OK);
    ResponderConfig config; // any local address, the default budgets
    config.queryPort = 0;
    ASSERT_EQ(responder.Open(config), ST_OK);
    std::thread serving([&] { responder.Run(); });

    UdpChannel onLink;
    UdpChannel offLink;
    uint16_t onLinkPort = 0;
    uint16_t offLinkPort = 0;
    far.Run([&] {
        const char* const onLinkOptions[] = {"bind:10.9.0.2", nullptr};
        const char* const offLinkOptions[] = {"bind:10.66.0.2", nullptr};
        static_cast<void>(onLink.Open(onLinkPort, onLinkOptions));
        static_cast<void>(offLink.Open(offLinkPort, offLinkOptions));
    });
    ASSERT_TRUE(onLink.IsOpen() && offLink.IsOpen());
    const uint32_t device = AddressFromOctets(10, 9, 0, 1);
    // The off-link query first: had it been answered, that answer would arrive first.
    const std::string fromAfar = "ORVQ_dp_vers=1&_resp_port=" + std::to_string(offLinkPort);
    const std::string fromLink = "ORVQ_dp_vers=1&_resp_port=" + std::to_string(onLinkPort);
    ASSERT_EQ(offLink.SendTo(fromAfar.data(), static_cast<uint32_t>(fromAfar.size()), device,
                             responder.QueryPort()),
              ST_OK);
    ASSERT_EQ(onLink.SendTo(fromLink.data(), static_cast<uint32_t>(fromLink.size()), device,
                            responder.QueryPort()),
              ST_OK);
    EXPECT_TRUE(responder.WaitForDatagrams(2, 5000));

    char buffer[1380];
    uint32_t length = sizeof buffer - 1;
    uint32_t from = 0;
    uint16_t fromPort = 0;
    ASSERT_EQ(onLink.Receive(buffer, length, from, fromPort, 5), ST_OK);
    EXPECT_EQ(std::string(buffer, length), "ORVPport=8080&descr=far&%5Fdp%5Fvers=1");
    EXPECT_EQ(from, device);
    length = sizeof buffer - 1;
    EXPECT_EQ(offLink.Receive(buffer, length, from, fromPort, 0), ST_NOT_WRITABLE);
    EXPECT_EQ(responder.DatagramsOffLink(), 1u);
    EXPECT_EQ(responder.QueriesSeen(), 1u);
    EXPECT_EQ(responder.AnswersSent(), 1u);

    ExpectReachableFromHere(offLink, offLinkPort);

    responder.Stop();
    serving.join();
}

TEST(ResponderNamespaces, OnlyTheQuerierOnTheLinkIsAnswered) {
    if (std::getenv(CHILD_MARK) != nullptr) {
        RunInsideNamespace();
        return;
    }
    if (std::system("unshare -n true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "private network namespaces are not permitted here (unshare -n failed); "
                        "the on-link decision has its unit tests";
    }
    char self[4096];
    ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(size, 0);
    self[size] = '\0';
    std::string command =
        std::string("unshare -n sh -c '") + CHILD_MARK +
        "=1 exec \"$0\" --gtest_brief=1 "
        "--gtest_filter=ResponderNamespaces.OnlyTheQuerierOnTheLinkIsAnswered' '" +
        self + "'";
    // The copy inside the namespace is this test itself: it runs through the shell, with this
    // test's own outputs, rather than through ChildProcess, so that its report shows up as it is
    // written and in CTest's log when it fails.
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run inside the namespace failed (output above)";
}

} // namespace
} // namespace orvdsc::test
