// The board in front of a sink: everything passes on unchanged and in order, and the latest
// status of each source is kept.

#include "discovery/sources/SourceStatusBoard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

// Records every callback as one string in call order, so a single vector comparison checks both
// that records and statuses all arrive and that their interleaving is kept.
class LogSink : public ServiceSink {
  public:
    void OnServiceAdded(const ServiceRecord& record) override {
        log.push_back("added " + record.key);
    }
    void OnServiceChanged(const ServiceRecord& record) override {
        log.push_back("changed " + record.key);
    }
    void OnServiceRemoved(const ServiceRecord& record) override {
        log.push_back("removed " + record.key);
    }
    void OnSourceStatus(const SourceStatus& status) override {
        log.push_back("status " + status.detail);
    }
    std::vector<std::string> log;
};

TEST(SourceStatusBoard, PassesEverythingOnAndKeepsTheLatestStatusPerSource) {
    LogSink next;
    SourceStatusBoard board(next);
    // No status has been seen yet, so there is nothing to report.
    EXPECT_TRUE(board.Latest().empty());
    ServiceRecord record;
    record.source = ServiceSource::Ssdp;
    record.key = "uuid:1";
    board.OnSourceStatus({ServiceSource::Ssdp, SourceState::Running, "searching"});
    board.OnServiceAdded(record);
    board.OnServiceChanged(record);
    // DnsSd reports twice (here and below), so Latest must keep only the second report while Ssdp
    // keeps its only one.
    board.OnSourceStatus({ServiceSource::DnsSd, SourceState::Running, "daemon running"});
    board.OnServiceRemoved(record);
    board.OnSourceStatus({ServiceSource::DnsSd, SourceState::Unavailable, "daemon not running"});
    EXPECT_EQ(next.log, (std::vector<std::string>{"status searching", "added uuid:1",
                                                  "changed uuid:1", "status daemon running",
                                                  "removed uuid:1", "status daemon not running"}));
    // Three statuses from two sources give two entries; DnsSd comes first although Ssdp reported
    // first, so the order follows the sources, not arrival.
    const std::vector<SourceStatus> latest = board.Latest();
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0].source, ServiceSource::DnsSd) << "in the order of the sources";
    EXPECT_EQ(latest[0].state, SourceState::Unavailable);
    EXPECT_EQ(latest[0].detail, "daemon not running");
    EXPECT_EQ(latest[1].source, ServiceSource::Ssdp);
    EXPECT_EQ(latest[1].detail, "searching");
}

} // namespace
} // namespace orvdsc::test
