#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/device/AnswerLimiter.h"
#include "discovery/device/DeviceRecord.h"
#include "discovery/engine/UdpChannel.h"

namespace orvdsc {

struct ResponderConfig {
    uint16_t queryPort = 1176;           // where queries arrive (0: a port the system chooses)
    uint16_t defaultResponsePort = 1175; // where answers go when a query names no port
    // Options of the listening socket, as the engine reads them: "bind:A" for the local
    // address, "mcast:G[,I]" to join the query group on interface I.
    std::vector<std::string> socketOptions;
    uint32_t answersPerSecond = 200; // per querier address; 0: no limit
};

// The device side of discovery: answers each valid query ("ORVQ", "_dp_vers" 1) for every
// device whose classes it names (or all when it names none), with each device's answer sent from
// that device's source address to the querier's address at the port in "_resp_port" or the
// default. Answers per querier are rate-limited. Run blocks until Stop; Stop may be called from
// any thread or from a signal handler.
class Responder {
  public:
    Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Adds a device before Open; see DeviceRecord::Define for the statuses.
    int AddDevice(const char* fields, uint32_t sourceAddress);

    // Opens the listening socket and one sending socket per distinct device source address.
    // Returns 0 or the channel's status; on failure nothing stays open.
    int Open(const ResponderConfig& config);

    // Serves queries until Stop. Returns at once when Open did not succeed.
    void Run();
    // Ends Run (at once, also while it waits).
    void Stop();

    // The port where queries arrive (the chosen one when the configuration said 0).
    uint16_t QueryPort() const { return boundQueryPort; }
    std::size_t DeviceCount() const { return devices.size(); }

    uint64_t QueriesSeen() const { return queriesSeen.load(); }
    uint64_t AnswersSent() const { return answersSent.load(); }
    uint64_t AnswersWithheld() const { return answersWithheld.load(); }
    // Waits until at least `count` valid queries were seen; true when they were.
    bool WaitForQueries(uint64_t count, unsigned milliseconds);

  private:
    void HandleQuery(char* buffer, uint32_t length, uint32_t querier);
    UdpChannel& SenderFor(const DeviceRecord& device);

    ResponderConfig settings;
    std::vector<DeviceRecord> devices;
    UdpChannel listener;
    std::map<uint32_t, std::unique_ptr<UdpChannel>> senders;
    std::unique_ptr<AnswerLimiter> limiter;
    uint16_t boundQueryPort = 0;
    std::atomic<uint64_t> queriesSeen{0};
    std::atomic<uint64_t> answersSent{0};
    std::atomic<uint64_t> answersWithheld{0};
    std::mutex countMutex;
    std::condition_variable countChanged;
};

} // namespace orvdsc
