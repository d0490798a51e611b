#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/device/AnswerLimiter.h"
#include "discovery/device/DeviceRecord.h"
#include "discovery/device/InterfaceCache.h"
#include "discovery/device/QueryCheck.h"
#include "discovery/engine/UdpChannel.h"

namespace orvdsc {

struct ResponderConfig {
    uint16_t queryPort = 1176;           // where queries arrive (0: a port the system chooses)
    uint16_t defaultResponsePort = 1175; // where answers go when a query names no port
    // Options of the listening socket, as the engine reads them: "bind:A" for the local
    // address, "mcast:G[,I]" to join the query group on interface I.
    std::vector<std::string> socketOptions;
    // Answer budgets a second (see AnswerLimiter): bytes to each querier address, bytes in
    // total and answers to each querier address. 0 lifts one; answersPerSecond 0 lifts all
    // three, for test rigs and load tests on loopback.
    uint32_t querierBytesPerSecond = 16384;
    uint32_t totalBytesPerSecond = 65536;
    uint32_t answersPerSecond = 200;
    // The monotonic clock of the budgets and the interface list, in milliseconds; empty: the
    // system's steady clock. Tests give their own to step time.
    std::function<uint64_t()> clock;
};

// The device side of discovery: answers each valid query ("ORVQ", "_dp_vers" 1) for every
// device whose classes it names (or all when it names none), with each device's answer sent from
// that device's source address to the querier's address at the port in "_resp_port" or the
// default. So that forged queries cannot turn it into an amplifier, it answers only queriers on
// a subnet of the interface that the query arrived on (see IsOnLinkSource), and pays every
// answer from byte budgets per querier and in total; what it cannot send is dropped without a
// word and counted. Run blocks until Stop; Stop may be called from any thread or from a signal
// handler.
class Responder {
  public:
    Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Adds a device before Open; see DeviceRecord::Define for the statuses.
    [[nodiscard]] int AddDevice(const char* fields, uint32_t sourceAddress);

    // Opens the listening socket and one sending socket per distinct device source address, and
    // reads the interface addresses. Returns 0, the channel's status, or 5 when the socket
    // cannot tell the receiving interface or the interfaces cannot be listed; on failure
    // nothing stays open.
    [[nodiscard]] int Open(const ResponderConfig& config);

    // Serves queries until Stop. Returns at once when Open did not succeed.
    void Run();
    // Ends Run (at once, also while it waits).
    void Stop();

    // The port where queries arrive (the chosen one when the configuration said 0).
    uint16_t QueryPort() const { return boundQueryPort; }
    std::size_t DeviceCount() const { return devices.size(); }

    // Valid queries from on-link sources, answered or not.
    uint64_t QueriesSeen() const { return queriesSeen.load(); }
    uint64_t AnswersSent() const { return answersSent.load(); }
    uint64_t BytesSent() const { return bytesSent.load(); }
    // Answers that a budget did not allow.
    uint64_t AnswersWithheld() const { return answersWithheld.load(); }
    // Valid queries that got no answer at all because a budget was spent.
    uint64_t QueriesOverBudget() const { return queriesOverBudget.load(); }
    // Datagrams dropped unread because their source is not on the receiving link.
    uint64_t DatagramsOffLink() const { return datagramsOffLink.load(); }
    // Every datagram received and dealt with, whatever became of it.
    uint64_t DatagramsHandled() const { return datagramsHandled.load(); }
    // Wait until at least `count` valid queries, or datagrams, were handled; true when they
    // were.
    [[nodiscard]] bool WaitForQueries(uint64_t count, unsigned milliseconds);
    [[nodiscard]] bool WaitForDatagrams(uint64_t count, unsigned milliseconds);

  private:
    void HandleDatagram(char* buffer, const ReceivedDatagram& datagram);
    void Answer(const QueryInfo& query, uint32_t querier, uint64_t nowMilliseconds);
    UdpChannel& SenderFor(const DeviceRecord& device);
    [[nodiscard]] bool WaitFor(const std::atomic<uint64_t>& counter, uint64_t count,
                               unsigned milliseconds);

    ResponderConfig settings;
    std::vector<DeviceRecord> devices;
    UdpChannel listener;
    std::map<uint32_t, std::unique_ptr<UdpChannel>> senders;
    std::unique_ptr<AnswerLimiter> limiter;
    InterfaceCache interfaces;
    uint16_t boundQueryPort = 0;
    std::atomic<uint64_t> queriesSeen{0};
    std::atomic<uint64_t> answersSent{0};
    std::atomic<uint64_t> bytesSent{0};
    std::atomic<uint64_t> answersWithheld{0};
    std::atomic<uint64_t> queriesOverBudget{0};
    std::atomic<uint64_t> datagramsOffLink{0};
    std::atomic<uint64_t> datagramsHandled{0};
    std::mutex countMutex;
    std::condition_variable countChanged;
};

} // namespace orvdsc
