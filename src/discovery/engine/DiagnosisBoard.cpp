/*
 * Keeps one diagnosis record per interface and hands out copies of them. Make builds each record
 * and appends it to `records` under the lock. The `unique_ptr` storage keeps every record's
 * address fixed, so the pointers in `unknown`, `current` and `lastFound` stay valid while the
 * board lives. TakeListing matches each new system listing against `current` and refreshes the
 * records' listing fields. Find and Adopt serve the worker's per-datagram look-ups, and Snapshot
 * copies everything out under the lock.
 */
#include "discovery/engine/DiagnosisBoard.h"

#include <algorithm>

namespace orvdsc {

DiagnosisBoard::Record::Record(uint32_t interfaceIndex, std::string interfaceName, bool inside)
    : index(interfaceIndex), name(std::move(interfaceName)), included(inside) {}

DiagnosisBoard::DiagnosisBoard(const char* const* names) : configuredNames(names) {
    // The index-0 record is made first, so Find(0) and Unknown() never see NULL.
    unknown = &Make(0, "");
}

DiagnosisBoard::Record& DiagnosisBoard::Make(uint32_t index, std::string name) {
    const bool inside = index == 0 || InterfaceNamed(configuredNames, name);
    auto record = std::make_unique<Record>(index, std::move(name), inside);
    // The reference is taken before the move, and the record's address does not change when
    // `records` grows.
    Record& made = *record;
    std::lock_guard<std::mutex> guard(lock);
    records.push_back(std::move(record));
    return made;
}

DiagnosisBoard::Record* DiagnosisBoard::Find(uint32_t index) {
    if (index == 0) {
        return unknown;
    }
    // A one-entry cache for runs of datagrams from the same interface; TakeListing clears it
    // because `current` changes.
    if (lastFound != nullptr && lastFound->index == index) {
        return lastFound;
    }
    for (Record* record : current) {
        if (record->index == index) {
            lastFound = record;
            return record;
        }
    }
    return nullptr;
}

DiagnosisBoard::Record& DiagnosisBoard::Adopt(uint32_t index) {
    Record& adopted = Make(index, "#" + std::to_string(index));
    current.push_back(&adopted);
    return adopted;
}

void DiagnosisBoard::TakeListing(const std::vector<NetInterface>& listed,
                                 const std::vector<NetInterface>& queried) {
    std::vector<Record*> named;
    for (const NetInterface& entry : listed) {
        Record* record = nullptr;
        for (Record* known : current) {
            // Matching the name as well means an index that reappears under another name gets a
            // fresh record; with no break, a later match wins.
            if (known->index == entry.index && known->name == entry.name) {
                record = known;
            }
        }
        if (record == nullptr) {
            // Make takes the non-recursive lock itself, so records are made before the guard below
            // is taken.
            record = &Make(entry.index, entry.name);
        }
        named.push_back(record);
    }
    std::lock_guard<std::mutex> guard(lock);
    // Flags are cleared only on the previous `current`, so a record that left the listing keeps
    // present, up and queried false.
    for (Record* record : current) {
        record->present = false;
        record->up = false;
        record->queried = false;
    }
    for (std::size_t i = 0; i < listed.size(); ++i) {
        Record* record = named[i];
        record->present = true;
        record->up = listed[i].up;
        record->address = listed[i].address;
        record->queried = std::any_of(queried.begin(), queried.end(), [&](const NetInterface& q) {
            return q.index == listed[i].index;
        });
    }
    // Records no longer listed drop out of the look-ups but keep their counts.
    current = std::move(named);
    lastFound = nullptr;
}

void DiagnosisBoard::CountRound(bool earlyRound) {
    Record::Bump(rounds);
    if (earlyRound) {
        Record::Bump(early);
    }
}

void DiagnosisBoard::CountOverflow(uint64_t dropped) {
    // Only the worker writes this counter, so a relaxed load and store add without a locked
    // instruction.
    overflow.store(overflow.load(std::memory_order_relaxed) + dropped, std::memory_order_relaxed);
}

DiscoveryDiagnosis DiagnosisBoard::Snapshot() const {
    DiscoveryDiagnosis copy;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& record : records) {
            InterfaceDiagnosis entry;
            entry.index = record->index;
            entry.name = record->name;
            entry.address = record->address;
            entry.present = record->present;
            entry.up = record->up;
            entry.queried = record->queried;
            entry.included = record->included;
            entry.figures.queriesSent = record->queriesSent.load(std::memory_order_relaxed);
            for (std::size_t fate = 0; fate < ANSWER_FATE_COUNT; ++fate) {
                entry.figures.fates[fate] = record->fates[fate].load(std::memory_order_relaxed);
            }
            // Index 0 appears only once something was sent or received through it.
            if (entry.index == 0 && entry.figures.queriesSent == 0 &&
                entry.figures.DatagramsReceived() == 0) {
                continue; // nothing to say about the unknown interface
            }
            copy.interfaces.push_back(std::move(entry));
        }
    }
    // Stable, so records sharing an index (e.g. 3 as "eth0", then as "eth1") stay in creation
    // order.
    std::stable_sort(
        copy.interfaces.begin(), copy.interfaces.end(),
        [](const InterfaceDiagnosis& a, const InterfaceDiagnosis& b) { return a.index < b.index; });
    copy.queryRounds = rounds.load(std::memory_order_relaxed);
    copy.earlyRounds = early.load(std::memory_order_relaxed);
    copy.receiveOverflow = overflow.load(std::memory_order_relaxed);
    copy.receiveBufferBytes = receiveBuffer.load(std::memory_order_relaxed);
    copy.followsInterfaces = followsInterfaces.load(std::memory_order_relaxed);
    return copy;
}

} // namespace orvdsc
