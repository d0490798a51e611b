#pragma once

// Recording fakes of the interfaces between the program logic and the window shell. Each keeps
// a log of calls as readable strings, so that tests compare whole sequences.

#include "discovery/client/ContentStore.h"
#include "discovery/client/MessageBoxes.h"
#include "discovery/client/PageOperations.h"
#include "discovery/client/ResourceProtocol.h"
#include "discovery/client/WindowMessages.h"
#include "discovery/client/WindowServices.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvdsc::test {

// A poster that records every message it takes; `accept` false makes every Post fail.
class FakePoster : public WindowMessagePoster {
  public:
    bool Post(WindowMessage& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        ++attempts;
        if (!accept) {
            return false;
        }
        messages.push_back(std::move(message));
        message = WindowMessage{};
        posted.notify_all();
        return true;
    }
    // Waits until `count` messages were taken or `timeout` passed; true when they were.
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex);
        return posted.wait_for(lock, timeout, [&] { return messages.size() >= count; });
    }
    std::vector<WindowMessage> Taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }
    std::mutex mutex;
    std::condition_variable posted;
    bool accept = true;
    int attempts = 0;
    std::vector<WindowMessage> messages;
};

class FakeSink : public ProtocolSink {
  public:
    HResult ReportProgress(uint32_t status, const std::string& text) override {
        calls.push_back("progress " + std::to_string(status) + " " + text);
        return Next();
    }
    HResult ReportData(uint32_t flags, uint32_t progress, uint32_t progressMax) override {
        calls.push_back("data " + std::to_string(flags) + " " + std::to_string(progress) + " " +
                        std::to_string(progressMax));
        return Next();
    }
    HResult ReportResult(HResult result, uint32_t error, const char* text) override {
        char code[16];
        std::snprintf(code, sizeof code, "%08X", static_cast<uint32_t>(result));
        calls.push_back(std::string("result ") + code + " " + std::to_string(error) +
                        (text != nullptr ? " text" : ""));
        return Next();
    }
    // Results of the calls in order; calls beyond the list succeed.
    std::vector<HResult> results;
    std::vector<std::string> calls;

  private:
    HResult Next() {
        std::size_t i = calls.size() - 1;
        return i < results.size() ? results[i] : HR_OK;
    }
};

// Content built in a test: resources and strings kept in maps, handed out as a ProgramContent.
class TestContent {
  public:
    void SetResource(const std::string& type, const std::string& name, std::string bytes) {
        resources[{type, name}] = std::move(bytes);
    }
    void SetString(uint32_t id, std::string text) { strings[id] = std::move(text); }
    // Copies every resource and string of `from`.
    void CopyFrom(const ProgramContent& from) {
        for (std::size_t i = 0; i < from.resourceCount; ++i) {
            const ResourceEntry& r = from.resources[i];
            SetResource(r.type, r.name, std::string(reinterpret_cast<const char*>(r.data), r.size));
        }
        for (std::size_t i = 0; i < from.stringCount; ++i) {
            SetString(from.strings[i].id, from.strings[i].text);
        }
    }
    const ProgramContent& Build() {
        resourceTable.clear();
        for (const auto& [key, bytes] : resources) {
            resourceTable.push_back({key.first.c_str(), key.second.c_str(),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<uint32_t>(bytes.size())});
        }
        stringTable.clear();
        for (const auto& [id, text] : strings) {
            stringTable.push_back({id, text.c_str()});
        }
        content = {"test",
                   resourceTable.data(),
                   resourceTable.size(),
                   stringTable.data(),
                   stringTable.size(),
                   discovery};
        return content;
    }
    std::map<std::pair<std::string, std::string>, std::string> resources;
    std::map<uint32_t, std::string> strings;
    const DiscoveryConfig* discovery = nullptr;

  private:
    std::vector<ResourceEntry> resourceTable;
    std::vector<StringEntry> stringTable;
    ProgramContent content{};
};

} // namespace orvdsc::test
