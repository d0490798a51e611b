#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "discovery/sources/ServiceSink.h"

namespace orvdsc {

// One row of the list: one device page, however many sources name it.
struct ServiceRow {
    uint64_t id = 0;                      // unique for the merge's life, never reused
    std::string url;                      // scheme://address[:port]/path
    const ServiceRecord* shown = nullptr; // the record that wins: our own protocol first
    unsigned sources = 0;                 // SourceBit of every source that names the page
};

// Receives the rows of a ServiceMerge. The row and its record are valid during the call only.
// The operations must not call back into the merge.
class ServiceRowSink {
  public:
    virtual ~ServiceRowSink() = default;
    virtual void OnRowAdded(const ServiceRow& row) = 0;
    // The shown record changed, or another record now wins, or the set of sources changed.
    virtual void OnRowChanged(const ServiceRow& row) = 0;
    // The last record of the row is gone; `shown` is the record that was shown.
    virtual void OnRowRemoved(const ServiceRow& row) = 0;
    // A source's status, passed on unchanged.
    virtual void OnSourceStatus(const SourceStatus& status) { (void)status; }
};

struct MergeLimits {
    std::size_t maxRows = 10000;        // rows in the whole list
    std::size_t maxRowsPerAddress = 16; // a device may serve a few pages, not thousands
    std::size_t maxRecordsPerRow = 8;   // sources and interfaces that name one page
};

struct MergeCounters {
    uint64_t overTotalCap = 0;   // a record that needed a new row beyond maxRows
    uint64_t overAddressCap = 0; // ... beyond maxRowsPerAddress for its address
    uint64_t overRowCap = 0;     // a record for a row that already has maxRecordsPerRow
};

// Keeps one row per page URL (scheme, address, port, path) over every source. The engine's
// endpoints come in as records of the source Orvp, the other sources' records as they deliver
// them. Where records of several sources name the same URL, the row shows the one of the source
// first in precedence (our own protocol, then DNS-SD, then SSDP), the earliest within a source.
// A record that would need a row beyond a cap is dropped and counted; known rows still change.
// Runs on one thread: the client's main loop or the scanner's loop.
class ServiceMerge final : public ServiceSink {
  public:
    explicit ServiceMerge(ServiceRowSink& rows, MergeLimits limits = {});
    ~ServiceMerge() override;
    ServiceMerge(const ServiceMerge&) = delete;
    ServiceMerge& operator=(const ServiceMerge&) = delete;

    // Added and Changed both mean "this is now the record of (source, key)".
    void OnServiceAdded(const ServiceRecord& record) override;
    void OnServiceChanged(const ServiceRecord& record) override;
    // Forgets the record of (source, key); an unknown one is ignored.
    void OnServiceRemoved(const ServiceRecord& record) override;
    void OnSourceStatus(const SourceStatus& status) override;

    // Forgets every record of a source (it was stopped or lost its daemon).
    void RemoveSource(ServiceSource source);

    std::size_t RowCount() const { return rows.size(); }
    std::size_t RecordCount() const { return records.size(); }
    const ServiceRow* FindRow(const std::string& url) const;
    const MergeCounters& Counters() const { return counters; }

  private:
    struct Stored;
    struct Row {
        ServiceRow row;
        uint32_t address = 0;
        std::vector<Stored*> members;
    };
    struct Stored {
        ServiceRecord record;
        std::string url;
        uint64_t sequence = 0;
        Row* row = nullptr;
    };
    using RecordId = std::pair<ServiceSource, std::string>;

    void Upsert(const ServiceRecord& record);
    [[nodiscard]] bool Attach(Stored& stored);
    void Detach(Stored& stored);
    static Stored* Winner(const Row& row);
    static unsigned SourcesOf(const Row& row);
    // Whether the row would show the same thing: a switch between records of the same source and
    // content (one service heard on two interfaces) is no change.
    static bool SameShown(const Stored* before, const Stored* after);
    // Points the row at its winner and sets its sources; after every change of its members.
    void Refresh(Row& row);

    ServiceRowSink& sink;
    MergeLimits limits;
    MergeCounters counters;
    std::map<RecordId, Stored> records;
    std::unordered_map<std::string, Row> rows;
    std::unordered_map<uint32_t, std::size_t> rowsPerAddress;
    uint64_t nextSequence = 0;
    uint64_t nextRowId = 0;
};

} // namespace orvdsc
