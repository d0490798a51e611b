#include "discovery/device/Responder.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "discovery/device/QueryCheck.h"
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
    limiter = std::make_unique<AnswerLimiter>(config.answersPerSecond);
    std::vector<const char*> options;
    for (const std::string& option : settings.socketOptions) {
        options.push_back(option.c_str());
    }
    options.push_back(nullptr);
    boundQueryPort = settings.queryPort;
    int status = listener.Open(boundQueryPort, options.data());
    if (status != ST_OK) {
        return status;
    }
    for (const DeviceRecord& device : devices) {
        uint32_t source = device.SourceAddress();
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
        uint32_t length = QUERY_BUFFER_SIZE - 1;
        uint32_t querier = 0;
        uint16_t querierPort = 0;
        int status =
            listener.Receive(buffer.data(), length, querier, querierPort, RECEIVE_TIMEOUT_SECONDS);
        if (status == ST_STOPPED) {
            return;
        }
        if (status == ST_OK) {
            HandleQuery(buffer.data(), length, querier);
        }
    }
}

void Responder::Stop() {
    // Only a write to the stop signal: safe from a signal handler.
    listener.Wake();
}

bool Responder::WaitForQueries(uint64_t count, unsigned milliseconds) {
    std::unique_lock<std::mutex> lock(countMutex);
    return countChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return queriesSeen.load() >= count; });
}

void Responder::HandleQuery(char* buffer, uint32_t length, uint32_t querier) {
    QueryInfo query;
    if (!CheckQuery(buffer, length, settings.defaultResponsePort, query)) {
        return;
    }
    uint32_t matching = 0;
    for (const DeviceRecord& device : devices) {
        matching += device.Matches(query.fields.get()) ? 1 : 0;
    }
    uint32_t granted = limiter->Take(querier, matching, NowMilliseconds());
    answersWithheld += matching - granted;
    const auto count = static_cast<uint32_t>(devices.size());
    const uint32_t start = limiter->Offset(querier);
    uint32_t sent = 0;
    uint32_t scanned = 0;
    while (sent < granted && scanned < count) {
        const DeviceRecord& device = devices[(start + scanned) % count];
        ++scanned;
        if (!device.Matches(query.fields.get())) {
            continue;
        }
        const std::string& answer = device.Answer();
        if (SenderFor(device).SendTo(answer.data(), static_cast<uint32_t>(answer.size()), querier,
                                     query.responsePort) == ST_OK) {
            ++answersSent;
        }
        ++sent;
    }
    limiter->Advance(querier, scanned, count);
    {
        std::lock_guard<std::mutex> lock(countMutex);
        ++queriesSeen;
    }
    countChanged.notify_all();
}

UdpChannel& Responder::SenderFor(const DeviceRecord& device) {
    auto found = senders.find(device.SourceAddress());
    return found != senders.end() ? *found->second : listener;
}

} // namespace orvdsc
