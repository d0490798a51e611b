// The shipping defaults, unchanged, inside a private network namespace: multicast to the real
// group and port never leaves the namespace, which has nothing but its own loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "discovery/engine/Discoverer.h"
#include "discovery/engine/DiscoveryLifecycle.h"
#include "discovery/engine/SocketUtil.h"
#include "integration/LoopbackRig.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

// The child run recognises itself by this variable being present; the re-run command sets it to 1,
// but only its existence is checked.
const char CHILD_MARK[] = "ORVDSC_NETNS_CHILD";

// True when the only network interface is loopback, as in a namespace just made.
bool OnlyLoopbackExists(std::string& interfaces) {
    // /proc/net/dev starts with two heading lines, then has one line per interface of the form
    // "name: counters". Each name, with leading spaces trimmed, is added to `interfaces` for the
    // failure message. If there are no interface lines, the result stays true.
    std::ifstream devices("/proc/net/dev");
    std::string line;
    bool onlyLoopback = true;
    for (int number = 0; std::getline(devices, line); ++number) {
        if (number < 2) {
            continue; // headings
        }
        // For a line such as "    lo: 1234 ...", the text before ':' is "    lo" and the trim
        // leaves "lo".
        std::string name = line.substr(0, line.find(':'));
        name.erase(0, name.find_first_not_of(' '));
        interfaces += name + " ";
        onlyLoopback = onlyLoopback && name == "lo";
    }
    return onlyLoopback;
}

// The engine is given a RecordingDiscoverer, so the test can cast CurrentDiscoverer back to that
// type and read its bound port and events.
class ShippingFactory : public DiscovererFactory {
  public:
    Discoverer* CreateDiscoverer(const DiscoveryConfig& config) override {
        return new RecordingDiscoverer(config);
    }
};

void RunInsideNamespace() {
    std::string interfaces;
    ASSERT_TRUE(OnlyLoopbackExists(interfaces))
        << "refusing to run the shipping defaults outside a private namespace: " << interfaces;

    // A listener in the group sees the queries exactly as devices do.
    UdpChannel groupListener;
    // Joining the group on the query port lets this channel receive the query that the engine
    // multicasts.
    uint16_t queryPort = 1176;
    const char* const groupOptions[] = {"mcast:238.17.40.9", nullptr};
    ASSERT_EQ(groupListener.Open(queryPort, groupOptions), ST_OK);

    Responder responder;
    ASSERT_EQ(responder.AddDevice("port=8080&descr=namespace", 0), ST_OK);
    ResponderConfig config; // query port 1176, answers at 1175
    config.socketOptions = {"mcast:238.17.40.9"};
    ASSERT_EQ(responder.Open(config), ST_OK);
    std::thread serving([&] { responder.Run(); });

    ShippingFactory factory;
    DiscoveryEnvironment environment;
    environment.defaults = &ShippingDiscoveryDefaults();
    environment.factory = &factory;
    ASSERT_TRUE(InitSockets());
    ASSERT_TRUE(StartDiscovery(environment));
    auto* discoverer = static_cast<RecordingDiscoverer*>(CurrentDiscoverer());
    // Under the shipping defaults, the engine's socket is bound to the answer port, 1175.
    EXPECT_EQ(discoverer->BoundPort(), 1175);
    EXPECT_TRUE(discoverer->WaitUntil([](const std::vector<EngineEvent>& events) {
        return HasAdded(events, "http://127.0.0.1:8080/");
    }));

    char query[1380];
    // On the way in, `length` holds the space available, one byte short of the buffer; on the way
    // out, it holds the number of bytes received.
    uint32_t length = sizeof query - 1;
    uint32_t from = 0;
    uint16_t fromPort = 0;
    ASSERT_EQ(groupListener.Receive(query, length, from, fromPort, 5), ST_OK);
    EXPECT_EQ(std::string(query, length), "ORVQ%5Fdp%5Fvers=1");
    // The query comes from the engine's own socket, so devices answer to the port it is listening
    // on.
    EXPECT_EQ(fromPort, 1175);

    StopDiscovery();
    // Stop has to come before the join, because Run on the serving thread only returns once the
    // responder is stopped.
    responder.Stop();
    serving.join();
}

TEST(PrivateNamespace, ShippingDefaultsFindADevice) {
    // Inside the namespace, the child runs the real body; only the parent goes on to start a
    // child.
    if (std::getenv(CHILD_MARK) != nullptr) {
        RunInsideNamespace();
        return;
    }
    // A trial unshare shows whether this environment allows private network namespaces at all.
    if (std::system("unshare -n true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "private network namespaces are not permitted here (unshare -n failed); "
                        "the loopback variants cover the engine instead";
    }
    char self[4096];
    // readlink does not terminate the path, so one byte is kept free for the NUL written below.
    ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(size, 0);
    self[size] = '\0';
    std::string command = std::string("unshare -n sh -c 'ip link set lo up && ip route add "
                                      "224.0.0.0/4 dev lo src 127.0.0.1 && ") +
                          CHILD_MARK + "=1 exec \"$0\" --gtest_brief=1 " +
                          "--gtest_filter=PrivateNamespace.ShippingDefaultsFindADevice' '" + self +
                          "'";
    // system returns a wait status. WIFEXITED confirms the child ended normally, and an exit code
    // of 0 means its test passed.
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run inside the namespace failed (output above)";
}

} // namespace
} // namespace orvdsc::test
