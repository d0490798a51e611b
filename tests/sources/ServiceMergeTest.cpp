// One row per device page over every source: precedence of our own protocol, pages that move,
// sources that go, and the caps that bound a flood.

#include "discovery/sources/ServiceMerge.h"
#include "discovery/sources/RecordAttributes.h"
#include "discovery/sources/ServiceUrlCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

// Writes each row event as "added|changed|removed URL SHOWN-SOURCE DESCR [sources]".
class RowLog : public ServiceRowSink {
  public:
    void OnRowAdded(const ServiceRow& row) override { Log("added", row); }
    void OnRowChanged(const ServiceRow& row) override { Log("changed", row); }
    void OnRowRemoved(const ServiceRow& row) override { Log("removed", row); }
    // Only the detail text of a status is kept.
    void OnSourceStatus(const SourceStatus& status) override { statuses.push_back(status.detail); }

    // Returns the events since the last call and empties the list, so each check sees only the
    // steps after the previous Take; ids is not cleared.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    std::vector<std::string> statuses;
    // The row id of every logged event, in order, across all Take calls.
    std::vector<uint64_t> ids;

  private:
    void Log(const char* what, const ServiceRow& row) {
        std::string sources;
        // Sources are listed in this fixed order from the row's bitmask, whatever order they
        // arrived in.
        for (auto source : {ServiceSource::Orvp, ServiceSource::DnsSd, ServiceSource::Ssdp}) {
            if (row.sources & SourceBit(source)) {
                sources += std::string(sources.empty() ? "" : ",") +
                           std::string(ServiceSourceName(source));
            }
        }
        events.push_back(std::string(what) + " " + row.url + " " +
                         std::string(ServiceSourceName(row.shown->source)) + " " +
                         row.shown->descr + " [" + sources + "]");
        ids.push_back(row.id);
    }
};

// Same helper as in the attribute tests: the scheme is "http", and the address must parse.
ServiceRecord Record(ServiceSource source, const std::string& key, const char* address,
                     uint16_t port, const char* path = "/", const char* descr = "d") {
    ServiceRecord record;
    record.source = source;
    record.key = key;
    record.address = *ParseDottedQuad(address);
    record.scheme = "http";
    record.port = port;
    record.path = path;
    record.descr = descr;
    return record;
}

using Events = std::vector<std::string>;

// The records arrive in the order ssdp, dns-sd, orvp, and each later one outranks the shown one,
// so the row changes twice and ends up showing orvp. The removals below confirm the ranking: orvp
// over dns-sd over ssdp.
TEST(ServiceMerge, OurOwnAnswerWinsWhereSourcesOverlap) {
    RowLog log;
    ServiceMerge merge(log);
    merge.OnServiceAdded(Record(ServiceSource::Ssdp, "uuid:1@eth0", "10.0.0.5", 80, "/", "upnp"));
    merge.OnServiceAdded(Record(ServiceSource::DnsSd, "eth0/a", "10.0.0.5", 80, "/", "mdns"));
    ServiceRecord ours = OrvpRecord(*ParseDottedQuad("10.0.0.5"), 80, "http", nullptr);
    ours.descr = "orvp";
    merge.OnServiceAdded(ours);
    EXPECT_EQ(log.Take(), (Events{"added http://10.0.0.5/ ssdp upnp [ssdp]",
                                  "changed http://10.0.0.5/ dns-sd mdns [dns-sd,ssdp]",
                                  "changed http://10.0.0.5/ orvp orvp [orvp,dns-sd,ssdp]"}));
    EXPECT_EQ(merge.RowCount(), 1u);

    // A change of a record that is not shown is no event unless the set of sources changes.
    merge.OnServiceChanged(Record(ServiceSource::Ssdp, "uuid:1@eth0", "10.0.0.5", 80, "/", "x"));
    // The ssdp descr changed to "x" while dns-sd and orvp outrank it, so nothing visible moved.
    // "x" appears once ssdp is shown after the other two go.
    EXPECT_EQ(log.Take(), Events{});
    merge.OnServiceRemoved(ours);
    merge.OnServiceRemoved(Record(ServiceSource::DnsSd, "eth0/a", "10.0.0.5", 80));
    merge.OnServiceRemoved(Record(ServiceSource::Ssdp, "uuid:1@eth0", "10.0.0.5", 80));
    EXPECT_EQ(log.Take(), (Events{"changed http://10.0.0.5/ dns-sd mdns [dns-sd,ssdp]",
                                  "changed http://10.0.0.5/ ssdp x [ssdp]",
                                  "removed http://10.0.0.5/ ssdp x [ssdp]"}));
    EXPECT_EQ(merge.RowCount(), 0u);
    EXPECT_EQ(merge.RecordCount(), 0u);
    // All six events carry the first event's id, so a row keeps one id from its addition to its
    // removal.
    EXPECT_EQ(log.ids, (std::vector<uint64_t>(6, log.ids[0])));
}

TEST(ServiceMerge, OnePagePerUrlAndEveryPathItsOwnRow) {
    RowLog log;
    ServiceMerge merge(log);
    // The same service heard on two interfaces is one page.
    merge.OnServiceAdded(Record(ServiceSource::DnsSd, "eth0/a", "10.0.0.5", 80));
    // Same URL as eth0/a from the same source, so the record joins the row with no event.
    merge.OnServiceAdded(Record(ServiceSource::DnsSd, "wlan0/a", "10.0.0.5", 80));
    // Other paths, ports and schemes of one device are other pages; the engine's URL of port 80
    // is the same text as a DNS-SD service's without a path.
    merge.OnServiceAdded(Record(ServiceSource::DnsSd, "eth0/b", "10.0.0.5", 80, "/admin/"));
    merge.OnServiceAdded(Record(ServiceSource::DnsSd, "eth0/c", "10.0.0.5", 8080));
    ServiceRecord secure = Record(ServiceSource::DnsSd, "eth0/d", "10.0.0.5", 443);
    secure.scheme = "https";
    merge.OnServiceAdded(secure);
    EXPECT_EQ(log.Take(), (Events{"added http://10.0.0.5/ dns-sd d [dns-sd]",
                                  "added http://10.0.0.5/admin/ dns-sd d [dns-sd]",
                                  "added http://10.0.0.5:8080/ dns-sd d [dns-sd]",
                                  "added https://10.0.0.5/ dns-sd d [dns-sd]"}));
    // No event: wlan0/a still shows the page from the same source set, with the same descr.
    merge.OnServiceRemoved(Record(ServiceSource::DnsSd, "eth0/a", "10.0.0.5", 80));
    EXPECT_EQ(log.Take(), Events{});
    ASSERT_NE(merge.FindRow("http://10.0.0.5/"), nullptr);
    EXPECT_EQ(merge.FindRow("http://10.0.0.5/")->shown->key, "wlan0/a");

    // The same record twice changes nothing; an unknown removal is ignored.
    merge.OnServiceAdded(Record(ServiceSource::DnsSd, "eth0/c", "10.0.0.5", 8080));
    merge.OnServiceRemoved(Record(ServiceSource::Ssdp, "nobody", "10.0.0.5", 8080));
    EXPECT_EQ(log.Take(), Events{});
}

TEST(ServiceMerge, ARecordWhosePageMovesLeavesItsRow) {
    RowLog log;
    ServiceMerge merge(log);
    merge.OnServiceAdded(Record(ServiceSource::DnsSd, "a", "10.0.0.5", 80, "/"));
    merge.OnServiceAdded(Record(ServiceSource::Ssdp, "u", "10.0.0.5", 80, "/"));
    log.Take();
    // Moving "a" to /new/ takes it out of the old row, which now shows ssdp alone, and opens a new
    // row for it.
    merge.OnServiceChanged(Record(ServiceSource::DnsSd, "a", "10.0.0.5", 80, "/new/", "moved"));
    EXPECT_EQ(log.Take(), (Events{"changed http://10.0.0.5/ ssdp d [ssdp]",
                                  "added http://10.0.0.5/new/ dns-sd moved [dns-sd]"}));
    merge.OnServiceChanged(Record(ServiceSource::DnsSd, "a", "10.0.0.5", 80, "/new/", "renamed"));
    EXPECT_EQ(log.Take(), (Events{"changed http://10.0.0.5/new/ dns-sd renamed [dns-sd]"}));
    // Once "u" also moves, the old row has no records left and is removed. The new row gains ssdp
    // but still shows dns-sd, which outranks it.
    merge.OnServiceChanged(Record(ServiceSource::Ssdp, "u", "10.0.0.5", 80, "/new/", "u"));
    EXPECT_EQ(log.Take(), (Events{"removed http://10.0.0.5/ ssdp d [ssdp]",
                                  "changed http://10.0.0.5/new/ dns-sd renamed [dns-sd,ssdp]"}));
}

TEST(ServiceMerge, RemovingASourceTakesOnlyItsRecords) {
    RowLog log;
    ServiceMerge merge(log);
    merge.OnServiceAdded(Record(ServiceSource::DnsSd, "a", "10.0.0.5", 80));
    merge.OnServiceAdded(Record(ServiceSource::DnsSd, "b", "10.0.0.6", 80));
    merge.OnServiceAdded(Record(ServiceSource::Ssdp, "u", "10.0.0.6", 80));
    log.Take();
    // The row at .5 held only dns-sd and goes, while the row at .6 keeps its ssdp record and
    // changes. The events are sorted so the check does not rely on the order in which they are
    // sent.
    merge.RemoveSource(ServiceSource::DnsSd);
    Events events = log.Take();
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (Events{"changed http://10.0.0.6/ ssdp d [ssdp]",
                              "removed http://10.0.0.5/ dns-sd d [dns-sd]"}));
    EXPECT_EQ(merge.RecordCount(), 1u);

    // Statuses are passed through to the row sink with their detail.
    merge.OnSourceStatus({ServiceSource::DnsSd, SourceState::Unavailable, "daemon not running"});
    EXPECT_EQ(log.statuses, (std::vector<std::string>{"daemon not running"}));
}

// The caps apply per address, per row and in total; a record over any cap is not kept, which
// RecordCount shows.
TEST(ServiceMerge, CapsDropNewPagesButKnownOnesStillChange) {
    RowLog log;
    MergeLimits limits;
    limits.maxRows = 20;
    limits.maxRowsPerAddress = 3;
    limits.maxRecordsPerRow = 2;
    ServiceMerge merge(log, limits);

    // One address announcing many ports: only three pages.
    for (uint16_t port = 1; port <= 10; ++port) {
        merge.OnServiceAdded(Record(ServiceSource::DnsSd, std::to_string(port), "10.0.0.5", port));
    }
    // Ports 1 to 3 fill the address cap of 3, and ports 4 to 10 are refused, 7 in all.
    EXPECT_EQ(merge.RowCount(), 3u);
    EXPECT_EQ(merge.RecordCount(), 3u);
    EXPECT_EQ(merge.Counters().overAddressCap, 7u);
    log.Take();
    merge.OnServiceChanged(Record(ServiceSource::DnsSd, "1", "10.0.0.5", 1, "/", "fresh"));
    EXPECT_EQ(log.Take(), (Events{"changed http://10.0.0.5:1/ dns-sd fresh [dns-sd]"}));
    // A freed slot is taken by the next page.
    merge.OnServiceRemoved(Record(ServiceSource::DnsSd, "2", "10.0.0.5", 2));
    // Port 9 was refused earlier; with the row of port 2 gone, it now fits.
    merge.OnServiceAdded(Record(ServiceSource::DnsSd, "9", "10.0.0.5", 9));
    EXPECT_NE(merge.FindRow("http://10.0.0.5:9/"), nullptr);
    // A record that moves takes its own slot along.
    merge.OnServiceChanged(Record(ServiceSource::DnsSd, "3", "10.0.0.5", 77));
    EXPECT_EQ(merge.FindRow("http://10.0.0.5:3/"), nullptr);
    EXPECT_NE(merge.FindRow("http://10.0.0.5:77/"), nullptr);
    EXPECT_EQ(merge.RowCount(), 3u);

    // Many names for one page: only two records kept.
    for (int i = 0; i < 5; ++i) {
        merge.OnServiceAdded(Record(ServiceSource::Ssdp, "k" + std::to_string(i), "10.0.0.6", 80));
    }
    EXPECT_EQ(merge.Counters().overRowCap, 3u);

    // Many addresses: the total cap.
    for (int i = 0; i < 40; ++i) {
        std::string address = "10.0.1." + std::to_string(i);
        merge.OnServiceAdded(Record(ServiceSource::Ssdp, address, address.c_str(), 80));
    }
    EXPECT_EQ(merge.RowCount(), 20u);
    EXPECT_EQ(merge.Counters().overTotalCap, 24u); // 4 rows were there, 16 more fit
    // Our own protocol joins a known page even at the cap and wins it.
    ServiceRecord ours = OrvpRecord(*ParseDottedQuad("10.0.1.0"), 80, "http", nullptr);
    merge.OnServiceAdded(ours);
    EXPECT_EQ(merge.FindRow("http://10.0.1.0/")->shown->source, ServiceSource::Orvp);
}

} // namespace
} // namespace orvdsc::test
