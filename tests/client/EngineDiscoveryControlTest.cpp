// The program's discovery wired to its content: a loopback-only configuration from the content
// finds a device answering on 127.0.0.1, and the view's message reaches the poster. Real
// sockets, loopback only.

#include "discovery/client/EngineDiscoveryControl.h"
#include "ClientFakes.h"
#include "discovery/client/ContentStore.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace orvdsc::test {
namespace {

using namespace std::chrono_literals;

// A device on 127.0.0.1 at a port the system chooses.
class LoopbackDevice {
  public:
    LoopbackDevice() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~LoopbackDevice() { close(fd); }
    // The next query within `timeout`, with the sender's address; empty when none came.
    std::string ReceiveQuery(std::chrono::milliseconds timeout, sockaddr_in& from) {
        pollfd p{fd, POLLIN, 0};
        // Only a return of 1 means the socket became readable. A timeout (0) or an error (-1)
        // yields an empty string, so a caller's substr(0, 4) then fails its comparison with "ORVQ"
        // instead of blocking.
        if (poll(&p, 1, static_cast<int>(timeout.count())) != 1) {
            return {};
        }
        char buffer[2048];
        // recvfrom reads and rewrites this length, so it must hold the full size of the address
        // before the call.
        socklen_t length = sizeof from;
        ssize_t n =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        // A zero-length datagram or a failed read also gives an empty string; a datagram longer
        // than the 2048-byte buffer arrives cut short.
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    void Answer(const sockaddr_in& to, const std::string& fields) {
        // The reply is "ORVP" followed by the fields, e.g. "ORVPport=8080&_dp_vers=1", sent back
        // to the address and port the query came from.
        std::string datagram = "ORVP" + fields;
        sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }
    int fd = -1;
    uint16_t port = 0;
};

TEST(EngineDiscoveryControl, ContentConfiguredDiscoveryPostsTheDevice) {
    LoopbackDevice device;
    ASSERT_NE(device.port, 0);
    const char* const options[] = {"bind:127.0.0.1", nullptr};
    // The first field is the query port, which the last test reads back as queryPort; setting it
    // to the device's port sends the queries here. The option list ends with nullptr.
    const DiscoveryConfig loopback = {device.port, 0, options, "127.0.0.1", 1380, 2, 50, nullptr};
    TestContent content;
    content.CopyFrom(GetProgramContent());
    content.discovery = &loopback;
    ContentStore store(content.Build());
    FakePoster poster;
    EngineDiscoveryControl discovery(store, poster);
    ASSERT_TRUE(discovery.InitSockets());
    ASSERT_TRUE(discovery.StartDiscovery());
    // A second start while discovery is already running must still report success.
    EXPECT_TRUE(discovery.StartDiscovery()) << "a running discovery reports success";

    sockaddr_in from{};
    std::string query = device.ReceiveQuery(5000ms, from);
    ASSERT_EQ(query.substr(0, 4), "ORVQ");
    // "%5F" is the percent-encoded "_", so the query must carry a "_resp_port=" field.
    EXPECT_NE(query.find("%5Fresp%5Fport="), std::string::npos) << query;
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
    device.Answer(from, "port=8080&_dp_vers=1&descr=Loop+device");

    ASSERT_TRUE(poster.WaitFor(1, 5000ms));
    discovery.StopDiscovery();
    // Stopping twice must be harmless, and stopping must post nothing beyond the one message
    // already taken.
    discovery.StopDiscovery();
    std::vector<WindowMessage> taken = poster.Taken();
    ASSERT_EQ(taken.size(), 1u) << "discarded endpoints post nothing at the stop";
    EXPECT_EQ(taken[0].Number(), WMU_EP_ADDED);
    EXPECT_NE(taken[0].LParam().find("orvdsc:open,http://127.0.0.1:8080/"), std::string::npos);
    EXPECT_NE(taken[0].LParam().find("<td>Loop device</td>"), std::string::npos);
}

TEST(EngineDiscoveryControl, DiagnosisCountsTheRunningSearchAndNothingOnceStopped) {
    LoopbackDevice device;
    ASSERT_NE(device.port, 0);
    const char* const options[] = {"bind:127.0.0.1", nullptr};
    const DiscoveryConfig loopback = {device.port, 0, options, "127.0.0.1", 1380, 2, 50, nullptr};
    TestContent content;
    content.CopyFrom(GetProgramContent());
    content.discovery = &loopback;
    ContentStore store(content.Build());
    FakePoster poster;
    EngineDiscoveryControl discovery(store, poster);
    EXPECT_FALSE(discovery.Diagnosis().engine.has_value()) << "nothing runs yet";
    ASSERT_TRUE(discovery.StartDiscovery());

    sockaddr_in from{};
    ASSERT_EQ(device.ReceiveQuery(5000ms, from).substr(0, 4), "ORVQ");
    // An answer of another version, then one that is taken: once the second is posted, the
    // first has been counted.
    device.Answer(from, "port=8081&_dp_vers=2");
    device.Answer(from, "port=8080&_dp_vers=1");
    ASSERT_TRUE(poster.WaitFor(1, 5000ms));
    const DiagnosisReport report = discovery.Diagnosis();
    ASSERT_TRUE(report.engine.has_value());
    // The answers were sent back to the source port of the query, so the report's response port
    // must equal that port.
    EXPECT_EQ(report.responsePort, ntohs(from.sin_port)) << "the port the answers went to";
    const InterfaceFigures total = report.engine->Total();
    EXPECT_GE(total.queriesSent, 1u);
    // Only the answer with _dp_vers=2 is counted as a wrong version, while the version 1 answer is
    // the one that was posted.
    EXPECT_EQ(total.Count(AnswerFate::WRONG_VERSION), 1u);
    EXPECT_TRUE(report.sources.empty()) << "the engine alone";

    discovery.StopDiscovery();
    // Once stopped, the diagnosis again has no engine, just as before the start.
    EXPECT_FALSE(discovery.Diagnosis().engine.has_value());
}

TEST(EngineDiscoveryControl, MalformedClassListKeepsDiscoveryFromStarting) {
    const char* const options[] = {"bind:127.0.0.1", nullptr};
    // The content is not copied from the program's content here. A class list without a closing
    // NUL, "printer" alone, is enough to make StartDiscovery return false.
    const DiscoveryConfig loopback = {9, 0, options, "127.0.0.1", 1380, 2, 50, nullptr};
    TestContent content;
    content.discovery = &loopback;
    content.SetResource("LIST", "CLASS", "printer");
    ContentStore store(content.Build());
    FakePoster poster;
    EngineDiscoveryControl discovery(store, poster);
    EXPECT_FALSE(discovery.StartDiscovery());
    discovery.StopDiscovery();
}

TEST(EngineDiscoveryControl, StringsAndClassListOfTheContentOverrideTheDefaults) {
    const char* const options[] = {"bind:127.0.0.1", nullptr};
    const DiscoveryConfig loopback = {9, 0, options, "127.0.0.1", 1380, 2, 50, nullptr};
    TestContent content;
    content.discovery = &loopback;
    // "0x10" is read as hex and becomes queryInterval 16. "abc" in string 22 ends up as
    // expirySeconds 0, as the checks below show.
    content.SetString(21, "0x10");
    content.SetString(22, "abc");
    // The list is NUL-separated and 15 bytes long, trailing NUL included, and becomes a
    // nullptr-terminated array of "printer" and "camera".
    content.SetResource("list", "class", std::string("printer\0camera\0", 15));
    ContentStore store(content.Build());
    FakePoster poster;
    EngineDiscoveryControl discovery(store, poster);
    ASSERT_TRUE(discovery.StartDiscovery());
    // The working configuration is read after a successful start, so it shows the content's
    // overrides laid over the loopback defaults.
    const DiscoveryConfig& working = WorkingDiscoveryConfig();
    EXPECT_EQ(working.queryInterval, 16u);
    EXPECT_EQ(working.expirySeconds, 0u);
    ASSERT_NE(working.classes, nullptr);
    EXPECT_STREQ(working.classes[0], "printer");
    EXPECT_STREQ(working.classes[1], "camera");
    EXPECT_EQ(working.classes[2], nullptr);
    EXPECT_EQ(working.queryPort, 9);
    discovery.StopDiscovery();
}

} // namespace
} // namespace orvdsc::test
