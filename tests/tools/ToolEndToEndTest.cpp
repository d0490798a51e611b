// The scanner and the responder daemon as the user runs them, over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>
#include <string>

#include "integration/LoopbackRig.h"
#include "support/ChildProcess.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

// Our own protocol only: the other sources would search every interface of the host.
std::vector<std::string> ScanCommand(uint16_t queryPort, std::vector<std::string> extra) {
    // The response port 0 and the bind option are passed to the scanner as given, with interval 1
    // between query rounds, so each test gets answers on loopback within its short deadlines.
    std::vector<std::string> argv = {ToolPath("orvdsc-scan"),
                                     "--source",
                                     "orvp",
                                     "--query-address",
                                     "127.0.0.1",
                                     "--query-port",
                                     std::to_string(queryPort),
                                     "--response-port",
                                     "0",
                                     "--option",
                                     "bind:127.0.0.1",
                                     "--interval",
                                     "1"};
    // Extra flags go after the fixed ones, so each test adds only what it checks, such as --json,
    // --timeout or --list.
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

TEST(ToolEndToEnd, ScannerPrintsJsonLinesForAddedAndRemovedDevices) {
    // Each device is a query string. A unique_ptr holds the responder so the test can destroy it
    // halfway and make both devices fall silent.
    auto devices = std::make_unique<ResponderThread>(std::vector<std::string>{
        "port=8080&scheme=https&descr=Lab%20printer&class=printer", "port=80"});
    ASSERT_EQ(devices->openStatus, ST_OK);
    // --expiry 1 makes silent devices drop out soon after the responder stops; --timeout 30 bounds
    // the run if events never come.
    ChildProcess scan(ScanCommand(devices->responder.QueryPort(),
                                  {"--expiry", "1", "--timeout", "30", "--json"}));
    // A set, because the two added events may arrive in either order.
    std::set<std::string> added;
    std::string line;
    // Reading stops at two distinct lines or when ReadLine fails at the end of output, so a
    // missing event shows up in the comparison below instead of a hang.
    while (added.size() < 2 && scan.ReadLine(line)) {
        added.insert(line);
    }
    // The percent-escape in "Lab%20printer" is decoded, scheme=https with port 8080 gives an https
    // URL with the port, and port 80 without a scheme gives a plain http URL without a port. Each
    // device also carries a _dp_vers attribute of 1 that its query string did not contain.
    EXPECT_EQ(added,
              (std::set<std::string>{
                  "{\"event\":\"added\",\"source\":\"orvp\",\"address\":\"127.0.0.1\",\"port\":"
                  "8080,\"url\":\"https://127.0.0.1:8080/\",\"interface\":\"lo\",\"attributes\":[["
                  "\"port\",\"8080\"],[\"scheme\",\"https\"],[\"descr\",\"Lab printer\"],["
                  "\"class\",\"printer\"],[\"_dp_vers\",\"1\"]]}",
                  "{\"event\":\"added\",\"source\":\"orvp\",\"address\":\"127.0.0.1\",\"port\":"
                  "80,\"url\":\"http://127.0.0.1/\",\"interface\":\"lo\",\"attributes\":[[\"port\","
                  "\"80\"],[\"_dp_vers\",\"1\"]]}"}));
    devices.reset(); // silence: both expire
    int removed = 0;
    while (removed < 2 && scan.ReadLine(line)) {
        removed +=
            line.rfind("{\"event\":\"removed\",\"source\":\"orvp\",\"address\":\"127.0.0.1\"", 0) ==
                    0
                ? 1
                : 0;
    }
    EXPECT_EQ(removed, 2);
    // With a 30 timeout the scanner would still be running here; SIGINT ends it, and it must still
    // exit with 0.
    scan.Signal(SIGINT);
    EXPECT_EQ(scan.Wait(), 0);
}

TEST(ToolEndToEnd, ScannerEndsWithZeroAfterItsTimeOutAndTwoForBadOptions) {
    ResponderThread devices({"port=8080"});
    // Without --json the output is the table, so the first line is the heading that begins with
    // the EVENT column.
    ChildProcess scan(ScanCommand(devices.responder.QueryPort(), {"--timeout", "0.5"}));
    std::string heading;
    ASSERT_TRUE(scan.ReadLine(heading));
    EXPECT_EQ(heading.rfind("EVENT", 0), 0u);
    // Reaching the timeout is a normal end: status 0 even though a device answered.
    EXPECT_EQ(scan.Wait(), 0);

    // An interval of 0 would ask for a query after every answer.
    for (const char* interval : {"soon", "0"}) {
        // Only the bad option is given. "soon" is not a number and "0" is refused, and both give
        // status 2.
        ChildProcess bad({ToolPath("orvdsc-scan"), "--interval", interval});
        EXPECT_EQ(bad.Wait(), 2) << interval;
    }
}

// Only pieces ended by '\n' are kept: "a\nb" gives {"a"}, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The number in `line` right before `what` ("12 accepted" -> 12), or -1.
long NumberBefore(const std::string& line, const std::string& what) {
    // The leading space makes `at` point at the space before the word, e.g. in "x, 12 accepted".
    std::size_t at = line.find(" " + what);
    if (at == std::string::npos) {
        return -1;
    }
    // Searching backwards from at - 1 finds the space before the number: in "x, 12 accepted" start
    // is the space after the comma, so the substring is "12". With no earlier space, start + 1
    // wraps to 0 and the number is read from the start of the line.
    std::size_t start = line.rfind(' ', at - 1);
    return std::stol(line.substr(start + 1, at - start - 1));
}

// --list waits for the rounds to bring nothing new, prints the sorted list once and ends by
// itself: 0 with devices, 3 without. Its --timeout is only a bound here. --verbose tells each
// round and, at the end, what each interface sent and heard.
TEST(ToolEndToEnd, ScannerListsOnceAndEndsWithZeroOrThreeWhenNothingWasFound) {
    ResponderThread devices({"port=8080&descr=Lab", "port=80"});
    ASSERT_EQ(devices.openStatus, ST_OK);
    // The 90-second bound on RunProcess is above --timeout 60, so the scanner has to end on its
    // own once the list has settled.
    ProcessResult found =
        RunProcess(ScanCommand(devices.responder.QueryPort(),
                               {"--list", "--json", "--verbose", "--timeout", "60"}),
                   std::chrono::seconds(90));
    EXPECT_EQ(found.exitStatus, 0) << found.err;
    // The list is sorted, so port 80 comes before 8080. It is one array with one object per line
    // and no event field. Without a scheme attribute both URLs use http.
    EXPECT_EQ(found.out,
              "[\n{\"source\":\"orvp\",\"address\":\"127.0.0.1\",\"port\":80,\"url\":\"http://"
              "127.0.0.1/\",\"interface\":\"lo\",\"attributes\":[[\"port\",\"80\"],[\"_dp_vers\","
              "\"1\"]]},\n{\"source\":\"orvp\",\"address\":\"127.0.0.1\",\"port\":8080,\"url\":"
              "\"http://127.0.0.1:8080/\",\"interface\":\"lo\",\"attributes\":[[\"port\",\"8080\"],"
              "[\"descr\",\"Lab\"],[\"_dp_vers\",\"1\"]]}\n]\n");

    // The devices answer the first round; three rounds without news follow, then the summary.
    std::vector<std::string> told = Lines(found.err);
    // At least five round lines, the line for lo and the summary.
    ASSERT_GE(told.size(), 7u) << found.err;
    // Round 1 lists nothing: answers come only after the first query has gone out.
    EXPECT_EQ(told[0], "orvdsc-scan: round 1: queries out of 1 interface: 0 listed, 0 new");
    EXPECT_EQ(told[1], "orvdsc-scan: round 2: queries out of 1 interface: 2 listed, 2 new");
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(told[i], "orvdsc-scan: round " + std::to_string(i + 1) +
                               ": queries out of 1 interface: 2 listed, 0 new");
    }
    // Queries to a unicast address leave by the system's choice; the answers come in on lo.
    const std::string heard = "orvdsc-scan: lo 127.0.0.1 (not queried): 0 queries, ";
    auto lo = std::find_if(told.begin(), told.end(),
                           [&](const std::string& line) { return line.rfind(heard, 0) == 0; });
    ASSERT_NE(lo, told.end()) << found.err;
    // Both devices answered at least once, and every datagram heard on lo was accepted.
    EXPECT_GE(NumberBefore(*lo, "accepted"), 2);
    EXPECT_EQ(NumberBefore(*lo, "accepted"), NumberBefore(*lo, "datagrams")) << *lo;
    // The list settled at the fifth round; the engine may have sent one more before it stopped.
    EXPECT_NE(told.back().find(" early), 0 datagrams dropped at the full receive buffer"),
              std::string::npos)
        << told.back();
    EXPECT_GE(NumberBefore(told.back(), "query rounds"), 5);

    // With no devices nothing answers. The scanner then exits with 3 and prints nothing, and
    // stderr is empty because --verbose is absent.
    ResponderThread nobody({});
    ASSERT_EQ(nobody.openStatus, ST_OK);
    ProcessResult none =
        RunProcess(ScanCommand(nobody.responder.QueryPort(), {"--list", "--timeout", "60"}),
                   std::chrono::seconds(90));
    EXPECT_EQ(none.exitStatus, 3) << none.err;
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");
}

TEST(ToolEndToEnd, ResponderDaemonAnswersTheScannerAndStopsOnSigterm) {
    // One given device plus three generated from port 9100 upward, announced from the source
    // address 127.0.0.2. Query port 0 makes the daemon report the port it got.
    ChildProcess daemon({ToolPath("orvdsc-responder"), "--listen", "127.0.0.1", "--no-group",
                         "--query-port", "0", "--device", "port=9000&class=camera", "--generate",
                         "3", "--generate-port-base", "9100", "--source", "127.0.0.2"});
    std::string ready;
    ASSERT_TRUE(daemon.ReadLine(ready));
    ASSERT_EQ(ready.rfind("ready port=", 0), 0u) << ready;
    // substr(11) skips the 11 characters of "ready port=", and stoi stops at the first non-digit.
    uint16_t port = static_cast<uint16_t>(std::stoi(ready.substr(11)));
    // devices=4: the one from --device plus three from --generate 3.
    EXPECT_NE(ready.find("devices=4"), std::string::npos);

    ChildProcess scan(ScanCommand(port, {"--timeout", "30", "--json"}));
    std::set<std::string> found;
    std::string line;
    while (found.size() < 4 && scan.ReadLine(line)) {
        // url + 7 skips the 7 characters of "url":" and the substring runs to the closing quote.
        auto url = line.find("\"url\":\"");
        found.insert(line.substr(url + 7, line.find('"', url + 7) - url - 7));
    }
    // The URLs carry the --source address, not the --listen address, and the generated ports are
    // 9100, 9101 and 9102.
    EXPECT_EQ(found, (std::set<std::string>{"http://127.0.0.2:9000/", "http://127.0.0.2:9100/",
                                            "http://127.0.0.2:9101/", "http://127.0.0.2:9102/"}));
    // SIGTERM ends both processes with status 0.
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0);
    scan.Signal(SIGTERM);
    EXPECT_EQ(scan.Wait(), 0);

    // A device without a port is refused at startup with status 2.
    ChildProcess bad({ToolPath("orvdsc-responder"), "--device", "descr=no%20port"});
    EXPECT_EQ(bad.Wait(), 2);
}

} // namespace
} // namespace orvdsc::test
