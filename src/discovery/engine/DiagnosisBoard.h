#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/engine/DiscoveryDiagnosis.h"
#include "discovery/engine/NetInterface.h"

namespace orvdsc {

// The engine's live diagnosis counts: one record per interface, counted by the worker without a
// lock and copied out by any thread (Snapshot). Records are never removed while the board lives:
// an interface that went away keeps its counts for the diagnosis.
class DiagnosisBoard {
  public:
    // One interface. Its index and name never change (an index that comes back under another
    // name gets a record of its own), so an endpoint may point at the name while the board lives.
    class Record {
      public:
        Record(uint32_t interfaceIndex, std::string interfaceName, bool inside);
        uint32_t Index() const { return index; }
        const char* Name() const { return name.c_str(); }
        // Inside the configured interfaces (always, for index 0).
        bool Included() const { return included; }
        // Worker only: one writer, so a relaxed load and store suffice (no locked instruction).
        void CountQuery() { Bump(queriesSent); }
        void Count(AnswerFate fate) { Bump(fates[static_cast<std::size_t>(fate)]); }

      private:
        friend class DiagnosisBoard;
        static void Bump(std::atomic<uint64_t>& counter) {
            counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }

        const uint32_t index;
        const std::string name;
        const bool included;
        // Guarded by the board's lock.
        uint32_t address = 0;
        bool present = false;
        bool up = false;
        bool queried = false;
        std::atomic<uint64_t> queriesSent{0};
        std::array<std::atomic<uint64_t>, ANSWER_FATE_COUNT> fates{};
    };

    // `names`: the configured interfaces (NULL-terminated, or NULL for all); must outlive the
    // board.
    explicit DiagnosisBoard(const char* const* names = nullptr);
    DiagnosisBoard(const DiagnosisBoard&) = delete;
    DiagnosisBoard& operator=(const DiagnosisBoard&) = delete;

    // Worker: the record of index 0, for what cannot be put on an interface.
    Record& Unknown() { return *unknown; }
    // Worker: the record of the interface with this index in the latest listing (or adopted),
    // or NULL. Index 0 gives Unknown().
    Record* Find(uint32_t index);
    // Worker: a record for an index that no listing had, named "#<index>".
    Record& Adopt(uint32_t index);
    // Worker: takes in the system's latest listing and the interfaces that queries go out of.
    void TakeListing(const std::vector<NetInterface>& listed,
                     const std::vector<NetInterface>& queried);

    // Worker: a round of queries went out (early: before its time, after an overflow or a new
    // interface); the system dropped `dropped` more datagrams at the full buffer.
    void CountRound(bool early);
    void CountOverflow(uint64_t dropped);
    // Controlling thread while the worker does not run.
    void SetReceiveBuffer(uint32_t bytes) { receiveBuffer.store(bytes, std::memory_order_relaxed); }
    void SetFollowsInterfaces(bool follows) {
        followsInterfaces.store(follows, std::memory_order_relaxed);
    }

    // Any thread: a copy of everything, records ordered by index.
    DiscoveryDiagnosis Snapshot() const;

  private:
    Record& Make(uint32_t index, std::string name);

    const char* const* configuredNames;
    mutable std::mutex lock; // guards `records` and the records' listing fields
    std::vector<std::unique_ptr<Record>> records;
    Record* unknown = nullptr;
    std::vector<Record*> current; // worker only: the records the latest listing named
    Record* lastFound = nullptr;  // worker only: the record Find gave last
    std::atomic<uint64_t> rounds{0};
    std::atomic<uint64_t> early{0};
    std::atomic<uint64_t> overflow{0};
    std::atomic<uint32_t> receiveBuffer{0};
    std::atomic<bool> followsInterfaces{false};
};

} // namespace orvdsc
