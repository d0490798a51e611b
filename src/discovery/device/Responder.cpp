/*
 * Runs a query responder: Open binds the query port and one sender socket per distinct device
 * source address, Run receives datagrams until Stop wakes it, and each datagram is judged by its
 * source, then by its content, then answered from the device list within the answer budgets.
 * Counters that Run updates can be awaited from another thread with WaitForQueries and
 * WaitForDatagrams. Senders are made only for devices added before Open; later ones answer from
 * the listener.
 */
#include "discovery/device/Responder.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "discovery/engine/SocketUtil.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

constexpr uint32_t QUERY_BUFFER_SIZE = 1380;
constexpr uint32_t RECEIVE_TIMEOUT_SECONDS = 1;

uint64_t NowMilliseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

} // namespace

int Responder::AddDevice(const char* fields, uint32_t sourceAddress) {
    DeviceRecord device;
    int status = device.Define(fields, sourceAddress);
    if (status == ST_OK) {
        devices.push_back(std::move(device));
    }
    return status;
}

int Responder::Open(const ResponderConfig& config) {
    settings = config;
    if (!settings.clock) {
        settings.clock = NowMilliseconds;
    }
    AnswerLimits limits{config.querierBytesPerSecond, config.totalBytesPerSecond,
                        config.answersPerSecond};
    // An answersPerSecond of 0 lifts all three limits, not only the answer count.
    if (config.answersPerSecond == 0) {
        limits = AnswerLimits{0, 0, 0};
    }
    limiter = std::make_unique<AnswerLimiter>(limits);
    std::vector<const char*> options;
    for (const std::string& option : settings.socketOptions) {
        options.push_back(option.c_str());
    }
    // The option list ends with a null entry.
    options.push_back(nullptr);
    boundQueryPort = settings.queryPort;
    int status = listener.Open(boundQueryPort, options.data());
    if (status != ST_OK) {
        return status;
    }
    // Without the receiving interface or the interfaces' subnets no query could be judged,
    // and the responder would answer nothing: better to say so at once.
    if (listener.ReportReceivingInterface() != ST_OK ||
        interfaces.Refresh(settings.clock()) != ST_OK) {
        listener.Close();
        return ST_SYSTEM;
    }
    for (const DeviceRecord& device : devices) {
        uint32_t source = device.SourceAddress();
        // Source 0 answers from the listener; a source already bound shares that sender.
        if (source == 0 || senders.count(source) != 0) {
            continue;
        }
        // A socket bound to the source address makes the answer come from that address, which
        // is the device's identity to the client.
        char bindOption[32];
        char dotted[16];
        FormatDottedQuad(source, dotted);
        std::snprintf(bindOption, sizeof bindOption, "bind:%s", dotted);
        const char* senderOptions[] = {bindOption, nullptr};
        auto sender = std::make_unique<UdpChannel>();
        uint16_t anyPort = 0;
        status = sender->Open(anyPort, senderOptions);
        if (status != ST_OK) {
            // Any failure undoes the whole Open: the senders made so far are discarded and the
            // listener is closed.
            senders.clear();
            listener.Close();
            return status;
        }
        senders.emplace(source, std::move(sender));
    }
    return ST_OK;
}

void Responder::Run() {
    if (!listener.IsOpen()) {
        return;
    }
    std::vector<char> buffer(QUERY_BUFFER_SIZE);
    for (;;) {
        ReceivedDatagram datagram;
        // At most 1379 bytes are received, keeping the buffer's last byte for the NUL that
        // CheckQuery writes.
        int status = listener.ReceiveWithInterface(buffer.data(), QUERY_BUFFER_SIZE - 1, datagram,
                                                   RECEIVE_TIMEOUT_SECONDS);
        // ST_STOPPED ends the loop; timeouts and other receive failures just loop again.
        if (status == ST_STOPPED) {
            return;
        }
        if (status == ST_OK) {
            HandleDatagram(buffer.data(), datagram);
            {
                // Incremented under the mutex that WaitFor holds, so a waiter cannot miss the
                // notification between its check and its sleep.
                std::lock_guard<std::mutex> lock(countMutex);
                ++datagramsHandled;
            }
            countChanged.notify_all();
        }
    }
}

void Responder::Stop() {
    // Only a write to the stop signal: safe from a signal handler.
    listener.Wake();
}

bool Responder::WaitForQueries(uint64_t count, unsigned milliseconds) {
    return WaitFor(queriesSeen, count, milliseconds);
}

bool Responder::WaitForDatagrams(uint64_t count, unsigned milliseconds) {
    return WaitFor(datagramsHandled, count, milliseconds);
}

bool Responder::WaitFor(const std::atomic<uint64_t>& counter, uint64_t count,
                        unsigned milliseconds) {
    std::unique_lock<std::mutex> lock(countMutex);
    // True once the counter reaches `count`, false when the time runs out first.
    return countChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return counter.load() >= count; });
}

void Responder::HandleDatagram(char* buffer, const ReceivedDatagram& datagram) {
    const uint64_t now = settings.clock();
    // The source is judged before a byte of the datagram is read.
    if (!interfaces.Allows(datagram.source, datagram.interfaceIndex, now)) {
        ++datagramsOffLink;
        return;
    }
    QueryInfo query;
    if (!CheckQuery(buffer, datagram.length, settings.defaultResponsePort, query)) {
        return;
    }
    Answer(query, datagram.source, now);
    // Counts only queries that passed CheckQuery, whether or not any answer went out.
    ++queriesSeen;
}

void Responder::Answer(const QueryInfo& query, uint32_t querier, uint64_t nowMilliseconds) {
    QuerierState& budget = limiter->Begin(querier, nowMilliseconds);
    const auto count = static_cast<uint32_t>(devices.size());
    // Answers go out in turn from where the previous query of this querier stopped, so that a
    // querier held back by its budget hears of every device over successive queries.
    uint32_t sent = 0;
    uint32_t withheld = 0;
    uint32_t resumeAt = 0;
    // Example: 3 devices, offset 1, budget for one answer: device 1 goes out, device 2 is withheld
    // at scanned 1, device 0 too, so the offset becomes 2.
    for (uint32_t scanned = 0; scanned < count; ++scanned) {
        const DeviceRecord& device = devices[(budget.offset + scanned) % count];
        if (!device.Matches(query.fields.get())) {
            continue;
        }
        const std::string& answer = device.Answer();
        const auto length = static_cast<uint32_t>(answer.size());
        // Once one answer is withheld, the rest are withheld unpaid too, so the next query resumes
        // at the first unsent device.
        if (withheld > 0 || !limiter->Take(budget, length)) {
            resumeAt = withheld == 0 ? scanned : resumeAt;
            ++withheld;
            continue;
        }
        // A failed send still spends the budget and counts in sent, but not in answersSent or
        // bytesSent.
        if (SenderFor(device).SendTo(answer.data(), length, querier, query.responsePort) == ST_OK) {
            ++answersSent;
            bytesSent += length;
        }
        ++sent;
    }
    // With nothing withheld the offset stays, so the next query starts at the same device.
    if (withheld > 0) {
        budget.offset = (budget.offset + resumeAt) % count;
    }
    answersWithheld += withheld;
    // Counted only when the budget let no answer at all through.
    if (sent == 0 && withheld > 0) {
        ++queriesOverBudget;
    }
}

UdpChannel& Responder::SenderFor(const DeviceRecord& device) {
    auto found = senders.find(device.SourceAddress());
    // Devices without a source address, or without a sender of their own, answer from the query
    // socket.
    return found != senders.end() ? *found->second : listener;
}

} // namespace orvdsc
