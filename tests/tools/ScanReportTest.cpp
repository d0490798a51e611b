// The scanner's lines on stderr: how a round of queries went out, the summary per interface and
// per source of another protocol, and the devices the limits kept out.
#include <gtest/gtest.h>

#include <string>

#include "discovery/engine/SocketUtil.h"
#include "tools/scan/ScanReport.h"

namespace orvdsc::test {
namespace {

TEST(ScanReport, RoundsSayHowTheQueriesWentOut) {
    const struct {
        QueryRound round;
        const char* text;
    } cases[] = {
        {{1, false, 1, 0}, "queries out of 1 interface"},
        {{7, false, 3, 0}, "queries out of 3 interfaces"},
        {{8, true, 2, 1}, "early, queries out of 2 interfaces, 1 send failed"},
        {{9, false, 0, 2}, "queries out of 0 interfaces, 2 sends failed"},
    };
    // Only 1 takes the singular interface, failed sends are mentioned only when there are some,
    // and the early flag puts early first; the leading round number shows in none of these texts.
    for (const auto& c : cases) {
        EXPECT_EQ(RoundQueriesText(c.round), c.text);
    }
}

// Starts every entry present, up and queried, so each case turns off only the state it is about.
InterfaceDiagnosis Interface(uint32_t index, const char* name, uint32_t address) {
    InterfaceDiagnosis entry;
    entry.index = index;
    entry.name = name;
    entry.address = address;
    entry.present = true;
    entry.up = true;
    entry.queried = true;
    return entry;
}

TEST(ScanReport, SummaryPerInterfaceNamesEveryReasonOfARejection) {
    DiscoveryDiagnosis diagnosis;
    diagnosis.interfaces.push_back(Interface(0, "", 0)); // nothing unplaced: left out
    InterfaceDiagnosis eth0 = Interface(2, "eth0", AddressFromOctets(192, 168, 1, 5));
    eth0.figures.queriesSent = 12;
    // Datagrams are the sum of all fates, 30 + 2 + 1 = 33, and rejected are those not accepted, 3;
    // the reasons print in the report's own order, not in the order they are set here.
    eth0.figures.fates[static_cast<std::size_t>(AnswerFate::ACCEPTED)] = 30;
    eth0.figures.fates[static_cast<std::size_t>(AnswerFate::WRONG_VERSION)] = 2;
    eth0.figures.fates[static_cast<std::size_t>(AnswerFate::NOT_AN_ANSWER)] = 1;
    diagnosis.interfaces.push_back(eth0);
    InterfaceDiagnosis docker = Interface(3, "docker0", AddressFromOctets(172, 17, 0, 1));
    // A left-out interface still counts what arrived on it, all of it rejected for that reason.
    docker.included = false;
    docker.queried = false;
    docker.figures.fates[static_cast<std::size_t>(AnswerFate::OUTSIDE_INTERFACES)] = 4;
    diagnosis.interfaces.push_back(docker);
    InterfaceDiagnosis tun = Interface(4, "tun0", 0);
    // A gone interface has no address, so its line shows the name alone.
    tun.present = false;
    tun.figures.queriesSent = 3;
    diagnosis.interfaces.push_back(tun);
    // Lines follow the order of the vector, not the index, so lo comes last.
    InterfaceDiagnosis lo = Interface(1, "lo", AddressFromOctets(127, 0, 0, 1));
    lo.queried = false;
    diagnosis.interfaces.push_back(lo);
    // The closing line gives totals of the diagnosis as a whole.
    diagnosis.queryRounds = 12;
    diagnosis.earlyRounds = 1;
    diagnosis.receiveOverflow = 5;
    diagnosis.receiveBufferBytes = 425984;
    EXPECT_EQ(InterfaceSummary(diagnosis),
              "orvdsc-scan: eth0 192.168.1.5: 12 queries, 33 datagrams, 30 accepted, 3 rejected: 1 "
              "not an answer, 2 wrong version\n"
              "orvdsc-scan: docker0 172.17.0.1 (left out): 0 queries, 4 datagrams, 0 accepted, 4 "
              "rejected: 4 on an interface left out\n"
              "orvdsc-scan: tun0 (gone): 3 queries, 0 datagrams, 0 accepted\n"
              "orvdsc-scan: lo 127.0.0.1 (not queried): 0 queries, 0 datagrams, 0 accepted\n"
              "orvdsc-scan: 12 query rounds (1 early), 5 datagrams dropped at the full receive "
              "buffer of 425984 bytes\n");

    // What the system did not place on an interface gets a line once there is some.
    DiscoveryDiagnosis unplaced;
    // The unnamed entry is printed as no interface once it has sent queries, and the totals line
    // appears even when all of them are zero.
    unplaced.interfaces.push_back(Interface(0, "", 0));
    unplaced.interfaces.front().figures.queriesSent = 4;
    EXPECT_EQ(InterfaceSummary(unplaced),
              "orvdsc-scan: no interface: 4 queries, 0 datagrams, 0 accepted\n"
              "orvdsc-scan: 0 query rounds (0 early), 0 datagrams dropped at the full receive "
              "buffer of 0 bytes\n");
}

TEST(ScanReport, SourcesAndLimits) {
    SourceCounters counters;
    counters.announced = 4;
    counters.added = 3;
    counters.removed = 1;
    // The detail stands in for the state when given, and counts of zero, like changed, are still
    // printed.
    EXPECT_EQ(
        SourceSummaryLine({ServiceSource::DnsSd, SourceState::Running, "daemon running"}, counters),
        "orvdsc-scan: dns-sd: daemon running; 4 announced, 3 added, 0 changed, 1 removed\n");
    counters.foreignHost = 2;
    counters.lookupFailed = 1;
    // With an empty detail the state's name, failed, is printed, and the dropped part appears once
    // a drop count is nonzero.
    EXPECT_EQ(SourceSummaryLine({ServiceSource::Ssdp, SourceState::Failed, ""}, counters),
              "orvdsc-scan: ssdp: failed; 4 announced, 3 added, 0 changed, 1 removed; dropped: 2 "
              "on another host, 1 failed look-ups\n");
    EXPECT_EQ(SourceStatusLine({ServiceSource::DnsSd, SourceState::Unavailable, ""}),
              "orvdsc-scan: dns-sd: unavailable\n");
    // No refusals give no line; otherwise both limits are named, zero or not.
    EXPECT_EQ(RefusalLine(0, 0), "");
    EXPECT_EQ(RefusalLine(3, 0), "orvdsc-scan: answers of new devices dropped: 3 at "
                                 "--max-endpoints, 0 at --max-per-address\n");
}

} // namespace
} // namespace orvdsc::test
