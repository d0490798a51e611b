// The diagnosis block of the not-found page: which hints each kind of count gives, the rows
// and lines that the report becomes, and system or network text that stays text.

#include "discovery/client/DiagnosisHtml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

using Hints = std::vector<std::string>;

// Hint texts are compared verbatim; the port in NOTHING_HEARD is the responsePort that Report
// sets, so a case that changes the port writes out its own text.
constexpr char NOTHING_HEARD[] = "nothing was heard at all: a firewall may drop UDP port 1175";
constexpr char WRONG_VERSION[] = "answers were rejected: device speaks another version";

// An interface that is present, up and queried, with `queries` queries sent and every answer count
// zero; cases change fields afterwards.
InterfaceDiagnosis Interface(uint32_t index, const std::string& name, uint32_t address,
                             uint64_t queries) {
    InterfaceDiagnosis entry;
    entry.index = index;
    entry.name = name;
    entry.address = address;
    entry.present = entry.up = entry.queried = true;
    entry.figures.queriesSent = queries;
    return entry;
}

// Overwrites the count of one fate; fates is indexed by the enum's value.
void Count(InterfaceDiagnosis& entry, AnswerFate fate, uint64_t count) {
    entry.figures.fates[static_cast<std::size_t>(fate)] = count;
}

// A report whose engine ran three query rounds and awaits answers at port 1175; overflow is the
// receive-buffer loss count, which the rows case shows as one lost datagram.
DiagnosisReport Report(std::vector<InterfaceDiagnosis> interfaces, uint64_t overflow = 0) {
    DiagnosisReport report;
    report.engine.emplace();
    report.engine->interfaces = std::move(interfaces);
    report.engine->queryRounds = 3;
    report.engine->receiveOverflow = overflow;
    report.responsePort = 1175;
    return report;
}

constexpr uint32_t LO = 0x0100007f;       // 127.0.0.1 in network byte order
constexpr uint32_t ETH = 0x0a01a8c0;      // 192.168.1.10
constexpr uint32_t ETH_LEFT = 0x0b01a8c0; // 192.168.1.11

// One report and the exact list of hints it must give, in order; name labels a failing case in the
// output.
struct HintCase {
    const char* name;
    DiagnosisReport report;
    Hints hints;
};

std::vector<HintCase> HintCases() {
    std::vector<HintCase> cases;
    // Queries went out on both interfaces and nothing came back, which gives the silence hint and
    // nothing else.
    cases.push_back({"silence on every interface",
                     Report({Interface(1, "lo", LO, 3), Interface(2, "eth0", ETH, 3)}),
                     {NOTHING_HEARD}});
    {
        DiagnosisReport report = Report({Interface(1, "lo", LO, 3)});
        // Only the port changes, and the hint names it instead of 1175.
        report.responsePort = 41175;
        cases.push_back({"the port the engine awaits answers at",
                         report,
                         {"nothing was heard at all: a firewall may drop UDP port 41175"}});
    }
    {
        InterfaceDiagnosis eth = Interface(2, "eth0", ETH, 3);
        Count(eth, AnswerFate::WRONG_VERSION, 4);
        // Wrong-version answers on one interface are enough: the silent lo adds no silence hint,
        // since something was heard.
        cases.push_back({"answers of another version on one interface of two",
                         Report({Interface(1, "lo", LO, 3), eth}),
                         {WRONG_VERSION}});
    }
    // With no interfaces no query went out, which gives its own hint instead of the silence hint.
    cases.push_back(
        {"no interface up", Report({}), {"no query was sent: no network interface was up"}});
    // Seven lost datagrams give the buffer hint instead of the silence hint, though no interface
    // counted anything.
    cases.push_back({"silence, but datagrams lost at the receive buffer",
                     Report({Interface(1, "lo", LO, 3)}, 7),
                     {"datagrams were lost: the receive buffer was full"}});
    {
        InterfaceDiagnosis eth = Interface(2, "eth0", ETH, 3);
        Count(eth, AnswerFate::CLASS_FILTERED, 1);
        Count(eth, AnswerFate::OVER_ADDRESS_CAP, 1);
        Count(eth, AnswerFate::NOT_AN_ANSWER, 1);
        Count(eth, AnswerFate::NO_PORT, 1);
        // The expected order (no port, class, cap, not an answer) differs from the order of the
        // Count calls above, so the hints follow a fixed order and not the order in which counts
        // were set.
        cases.push_back(
            {"several reasons at once, in a fixed order",
             Report({eth}),
             {"answers were rejected: device names no port, or more than one",
              "answers were rejected: device is of a class that this program does not look for",
              "answers were rejected: too many devices answered",
              "datagrams that are no answers were heard: another program may send to UDP port "
              "1175"}});
    }
    {
        // Zero queries, neither included nor queried: its OUTSIDE_INTERFACES answers give the
        // left-out hint, and the queried but silent eth0 adds no silence hint.
        InterfaceDiagnosis left = Interface(3, "eth1", ETH_LEFT, 0);
        left.included = false;
        left.queried = false;
        Count(left, AnswerFate::OUTSIDE_INTERFACES, 2);
        cases.push_back({"answers only on a left-out interface",
                         Report({Interface(2, "eth0", ETH, 3), left}),
                         {"answers came in on an interface that the search leaves out"}});
    }
    {
        InterfaceDiagnosis eth = Interface(2, "eth0", ETH, 3);
        Count(eth, AnswerFate::ACCEPTED, 1);
        // Only ACCEPTED is counted: answers were taken, yet the report holds no shown device,
        // which gives the scheme hint.
        cases.push_back({"an answer taken whose page is not shown",
                         Report({eth}),
                         {"answers were accepted, but no device was shown: its address may use a "
                          "scheme that this program does not open"}});
    }
    // A default report has no engine and gives no hints at all.
    cases.push_back({"no engine", DiagnosisReport{}, {}});
    return cases;
}

// Checks the hint list from DiagnosisHints, then that DiagnosisHtml lists each hint as an item,
// and that the orvdsc-hints list appears exactly when there are hints.
TEST(DiagnosisHints, EachKindOfCountGivesItsHint) {
    for (const HintCase& c : HintCases()) {
        EXPECT_EQ(DiagnosisHints(c.report), c.hints) << c.name;
        // Every hint is in the block, as an item of its list.
        const std::string html = DiagnosisHtml(c.report);
        for (const std::string& hint : c.hints) {
            EXPECT_NE(html.find("<li>" + hint + "</li>"), std::string::npos) << c.name;
        }
        EXPECT_EQ(html.find("orvdsc-hints") != std::string::npos, !c.hints.empty()) << c.name;
    }
}

// Substrings that must appear in the block's HTML, and substrings that must not.
struct HtmlCase {
    const char* name;
    DiagnosisReport report;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

// Datagrams heard is the sum of all fates, 1 + 4 + 2 = 7 in eth0's row; Rejected leaves out the
// accepted one and lists the rest, "2 not an answer" before "4 wrong version".
HtmlCase RowsCase() {
    InterfaceDiagnosis eth = Interface(2, "eth0", ETH, 5);
    Count(eth, AnswerFate::ACCEPTED, 1);
    Count(eth, AnswerFate::WRONG_VERSION, 4);
    Count(eth, AnswerFate::NOT_AN_ANSWER, 2);
    // A queried-false interface gets "(not queried)" after its name, and its zero address shows as
    // "-".
    InterfaceDiagnosis down = Interface(4, "wlan0", 0, 0);
    down.queried = false;
    // Index 0 with an empty name is the row "(chosen by the system)"; it stays in the table
    // because it sent 2 queries.
    InterfaceDiagnosis system = Interface(0, "", 0, 2);
    // An overflow of 1 gives the singular "1 datagram lost" after the three query rounds.
    DiagnosisReport report = Report({system, Interface(1, "lo", LO, 5), eth, down}, 1);
    return HtmlCase{
        "one row per interface with its counts and rejections by reason",
        report,
        {"<tr><th>Interface</th><th>Address</th><th>Queries sent</th><th>Datagrams "
         "heard</th><th>Accepted</th><th>Rejected</th></tr>",
         "<tr><td>(chosen by the system)</td><td>-</td><td>2</td><td>0</td><td>0</td>"
         "<td>none</td></tr>",
         "<tr><td>lo</td><td>127.0.0.1</td><td>5</td><td>0</td><td>0</td><td>none</td></tr>",
         "<tr><td>eth0</td><td>192.168.1.10</td><td>5</td><td>7</td><td>1</td>"
         "<td>2 not an answer, 4 wrong version</td></tr>",
         "<tr><td>wlan0 (not queried)</td><td>-</td><td>0</td><td>0</td><td>0</td>"
         "<td>none</td></tr>",
         "<p>3 query rounds, 1 datagram lost at the full receive buffer.</p>"},
        {}};
}

HtmlCase SourcesCase() {
    DiagnosisReport report = Report({Interface(1, "lo", LO, 1)});
    SourceCounters ssdp;
    ssdp.announced = 3;
    ssdp.foreignHost = 1;
    ssdp.badUrl = 2;
    // An unavailable source without counters shows only its detail; a running SSDP source shows
    // its escaped detail, its announced count and both drops; a failed one with an empty detail
    // reads "failed" and "0 announced".
    report.sources = {
        {SourceStatus{ServiceSource::DnsSd, SourceState::Unavailable, "daemon not running"},
         std::nullopt},
        {SourceStatus{ServiceSource::Ssdp, SourceState::Running, "<script>x</script>"}, ssdp},
        {SourceStatus{ServiceSource::Ssdp, SourceState::Failed, ""}, SourceCounters{}},
    };
    return HtmlCase{"one line per other source, its detail as text",
                    report,
                    {"<ul class=\"orvdsc-sources\">\n<li>DNS-SD: daemon not running</li>",
                     "<li>SSDP: &lt;script&gt;x&lt;/script&gt;; 3 announced; dropped: 1 on "
                     "another host, 2 with a bad URL</li>",
                     "<li>SSDP: failed; 0 announced</li>"},
                    {"<script>"}};
}

std::vector<HtmlCase> HtmlCases() {
    std::vector<HtmlCase> cases;
    cases.push_back(RowsCase());
    // Index 0 with no queries is dropped from the table, while lo stays.
    cases.push_back({"what the system placed on no interface is left out when empty",
                     Report({Interface(0, "", 0, 0), Interface(1, "lo", LO, 1)}),
                     {"<td>lo</td>"},
                     {"chosen by the system"}});
    {
        // A name with markup, as a namespace or a device driver may give one.
        DiagnosisReport report = Report({Interface(7, "<img src=x onerror=alert(1)>&\"x", ETH, 1)});
        // Markup in a name is escaped with entities, and the absent list checks that no raw tag or
        // handler survives.
        cases.push_back({"an interface name with markup stays text",
                         report,
                         {"<td>&lt;img src=x onerror=alert(1)&gt;&amp;&quot;x</td>"},
                         {"<img", "onerror=alert(1)>"}});
    }
    // The byte 0xFF becomes U+FFFD, written as EF BF BD, and the bytes around it are kept.
    cases.push_back({"a name that is not UTF-8 is repaired",
                     Report({Interface(7, "et\xff\x68", ETH, 1)}),
                     {"<td>et\xef\xbf\xbdh</td>"},
                     {"\xff"}});
    cases.push_back(SourcesCase());
    // Without an engine there is no table, hint list or source list, only the line that says the
    // engine did not run.
    cases.push_back({"without the engine the block says so",
                     DiagnosisReport{},
                     {"did not run"},
                     {"<table", "orvdsc-hints", "orvdsc-sources"}});
    return cases;
}

// A failing check prints the case, the part looked for and the whole HTML.
TEST(DiagnosisHtml, ReportBecomesRowsAndLines) {
    for (const HtmlCase& c : HtmlCases()) {
        const std::string html = DiagnosisHtml(c.report);
        for (const std::string& part : c.present) {
            EXPECT_NE(html.find(part), std::string::npos) << c.name << "\n" << part << "\n" << html;
        }
        for (const std::string& part : c.absent) {
            EXPECT_EQ(html.find(part), std::string::npos) << c.name << "\n" << part << "\n" << html;
        }
    }
}

} // namespace
} // namespace orvdsc::test
