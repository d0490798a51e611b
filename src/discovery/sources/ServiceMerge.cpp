/*
 * Merges the records of all discovery sources into one row per page URL, and tells a sink when
 * rows appear, change or go. A record lives in `records` under its (source, key) and points at its
 * Row, whose members point back at it. Upsert moves records between rows through Detach and
 * Attach, and Refresh must follow every change of a row's members. Map nodes keep their addresses
 * until they are erased, so these pointers stay valid.
 */
#include "discovery/sources/ServiceMerge.h"

#include <algorithm>

#include "discovery/sources/ServiceUrlCheck.h"

namespace orvdsc {

ServiceMerge::ServiceMerge(ServiceRowSink& rowSink, MergeLimits mergeLimits)
    : sink(rowSink), limits(mergeLimits) {}

ServiceMerge::~ServiceMerge() = default;

void ServiceMerge::OnServiceAdded(const ServiceRecord& record) {
    Upsert(record);
}

void ServiceMerge::OnServiceChanged(const ServiceRecord& record) {
    Upsert(record);
}

void ServiceMerge::OnServiceRemoved(const ServiceRecord& record) {
    auto found = records.find(RecordId(record.source, record.key));
    if (found == records.end()) {
        return;
    }
    Detach(found->second);
    records.erase(found);
}

void ServiceMerge::OnSourceStatus(const SourceStatus& status) {
    sink.OnSourceStatus(status);
}

void ServiceMerge::RemoveSource(ServiceSource source) {
    for (auto it = records.begin(); it != records.end();) {
        if (it->first.first == source) {
            Detach(it->second);
            // map::erase returns the next iterator, so the loop goes on past the erased node.
            it = records.erase(it);
        } else {
            ++it;
        }
    }
}

// The pointer lasts until that row is removed.
const ServiceRow* ServiceMerge::FindRow(const std::string& url) const {
    auto found = rows.find(url);
    return found == rows.end() ? nullptr : &found->second.row;
}

void ServiceMerge::Upsert(const ServiceRecord& record) {
    std::string url = BuildServiceUrl(record.scheme, record.address, record.port, record.path);
    RecordId id(record.source, record.key);
    auto found = records.find(id);
    if (found != records.end()) {
        Stored& stored = found->second;
        if (stored.url == url) {
            if (stored.record.SameContent(record)) {
                return;
            }
            stored.record = record.Clone();
            // The winner depends on source and sequence only, so a content change cannot move it.
            // Only the winner's content is visible, and `shown` already points at this record.
            if (Winner(*stored.row) == &stored) {
                sink.OnRowChanged(stored.row->row);
            }
            return;
        }
        // The page moved: the record leaves its row and joins (or makes) another, keeping its
        // place in the order of arrival.
        Detach(stored);
        // The record is replaced only after Detach, because an emptied row reports this record as
        // the one it showed.
        stored.record = record.Clone();
        stored.url = std::move(url);
        // A refused record belongs to no row any more and is dropped; Attach has already counted
        // the refusal.
        if (!Attach(stored)) {
            records.erase(found);
        }
        return;
    }
    auto [it, inserted] = records.try_emplace(std::move(id));
    Stored& stored = it->second;
    stored.record = record.Clone();
    stored.url = std::move(url);
    // Taken once, on first arrival, and kept across URL changes; Winner uses it to break ties
    // within a source.
    stored.sequence = nextSequence++;
    if (!Attach(stored)) {
        records.erase(it);
    }
}

bool ServiceMerge::Attach(Stored& stored) {
    auto found = rows.find(stored.url);
    if (found != rows.end()) {
        Row& row = found->second;
        if (row.members.size() >= limits.maxRecordsPerRow) {
            ++counters.overRowCap;
            return false;
        }
        Stored* before = Winner(row);
        unsigned sourcesBefore = SourcesOf(row);
        row.members.push_back(&stored);
        stored.row = &row;
        // An event goes out only if the row would look different: a winner of another source or
        // content, or a changed set of sources.
        bool visible = !SameShown(before, Winner(row)) || SourcesOf(row) != sourcesBefore;
        Refresh(row);
        if (visible) {
            sink.OnRowChanged(row.row);
        }
        return true;
    }
    if (rows.size() >= limits.maxRows) {
        ++counters.overTotalCap;
        return false;
    }
    std::size_t& perAddress = rowsPerAddress[stored.record.address];
    if (perAddress >= limits.maxRowsPerAddress) {
        ++counters.overAddressCap;
        // operator[] put in a zero count; when maxRowsPerAddress is 0 that entry is removed again,
        // so refused addresses leave nothing behind.
        if (perAddress == 0) {
            rowsPerAddress.erase(stored.record.address);
        }
        return false;
    }
    ++perAddress;
    Row& row = rows[stored.url];
    // nextRowId only grows, so the id of a removed row is never given out again.
    row.row.id = nextRowId++;
    row.row.url = stored.url;
    row.address = stored.record.address;
    row.members.push_back(&stored);
    stored.row = &row;
    Refresh(row);
    sink.OnRowAdded(row.row);
    return true;
}

void ServiceMerge::Detach(Stored& stored) {
    Row* row = stored.row;
    if (row == nullptr) {
        return;
    }
    stored.row = nullptr;
    Stored* before = Winner(*row);
    unsigned sourcesBefore = SourcesOf(*row);
    row->members.erase(std::find(row->members.begin(), row->members.end(), &stored));
    if (row->members.empty()) {
        // The row is reported as it was: its last member was its winner, and `sources` keeps that
        // member's bit.
        row->row.shown = &stored.record;
        row->row.sources = sourcesBefore;
        sink.OnRowRemoved(row->row);
        auto perAddress = rowsPerAddress.find(row->address);
        if (perAddress != rowsPerAddress.end() && --perAddress->second == 0) {
            rowsPerAddress.erase(perAddress);
        }
        std::string url = row->row.url; // the key must outlive the erase
        rows.erase(url);
        return;
    }
    bool visible = !SameShown(before, Winner(*row)) || SourcesOf(*row) != sourcesBefore;
    Refresh(*row);
    if (visible) {
        sink.OnRowChanged(row->row);
    }
}

// The lowest source value wins (Orvp 0, DnsSd 1, Ssdp 2), then the smallest sequence; an empty row
// gives null. Example: DnsSd with sequence 7 beats Ssdp with sequence 3.
ServiceMerge::Stored* ServiceMerge::Winner(const Row& row) {
    Stored* best = nullptr;
    for (Stored* member : row.members) {
        if (best == nullptr || member->record.source < best->record.source ||
            (member->record.source == best->record.source && member->sequence < best->sequence)) {
            best = member;
        }
    }
    return best;
}

bool ServiceMerge::SameShown(const Stored* before, const Stored* after) {
    if (before == after) {
        return true;
    }
    if (before == nullptr || after == nullptr) {
        return false;
    }
    return before->record.source == after->record.source &&
           before->record.SameContent(after->record);
}

// Example: members of Orvp and Ssdp give 1 | 4 = 5.
unsigned ServiceMerge::SourcesOf(const Row& row) {
    unsigned sources = 0;
    for (const Stored* member : row.members) {
        sources |= SourceBit(member->record.source);
    }
    return sources;
}

void ServiceMerge::Refresh(Row& row) {
    // Winner is not null here, because Attach and Detach call this only while the row has members.
    row.row.shown = &Winner(row)->record;
    row.row.sources = SourcesOf(row);
}

} // namespace orvdsc
