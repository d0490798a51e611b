/*
 * Each fake turns every call into one text line appended to a Log that the test owns and the fakes
 * hold by reference, so the log must be built before the fakes and outlive them. Results come from
 * public fields that a test sets before the call under test, and a fake keeps returning that value
 * until the test changes it. FakePage creates FakeElements that write to the same log and copy the
 * page's classResult when they are made, so a later change to the page's field only affects
 * elements created afterwards. FakeServices stands in for several service interfaces at once, so
 * one object is handed to the window wherever any of them is needed.
 */
#pragma once

// Fakes of the window services for the main window's state machine; every call lands in one
// shared log, so that tests see the order across services.

#include "discovery/client/MessageBoxes.h"
#include "discovery/client/PageOperations.h"
#include "discovery/client/WindowServices.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvdsc::test {

using Log = std::vector<std::string>;

// An element as the page hands it out; id is what appears in the log lines, both for class changes
// and in the page's insert entry.
class FakeElement : public EndpointElement {
  public:
    FakeElement(Log& calls, std::string elementId, HResult result)
        : log(calls), id(std::move(elementId)), classResult(result) {}
    // Logs as "class <id> <name>" and returns the result fixed when the element was made.
    HResult SetClassName(const std::string& className) override {
        log.push_back("class " + id + " " + className);
        return classResult;
    }
    Log& log;
    std::string id;
    HResult classResult;
};

class FakePage : public PageOperations {
  public:
    explicit FakePage(Log& calls) : log(calls) {}
    HResult NavigateTo(const std::string& url) override {
        log.push_back("navigate " + url);
        return navigateResult;
    }
    // With a failing queryResult the out parameter is left untouched and only "query" is logged;
    // otherwise it receives the loading field.
    HResult QueryPageLoading(bool& isLoading) override {
        log.push_back("query");
        if (Failed(queryResult)) {
            return queryResult;
        }
        isLoading = loading;
        return HR_OK;
    }
    // With a failing createResult the out pointer is left as it was, so the caller has no element
    // to class or insert.
    HResult CreateEndpointElement(const std::string& id, const std::string& html,
                                  std::unique_ptr<EndpointElement>& element) override {
        log.push_back("create " + id + " " + html);
        if (Failed(createResult)) {
            return createResult;
        }
        element = std::make_unique<FakeElement>(log, id, classResult);
        return HR_OK;
    }
    HResult InsertEndpointElement(EndpointElement& element,
                                  const std::optional<std::string>& anchor) override {
        log.push_back("insert " + static_cast<FakeElement&>(element).id + " @" +
                      anchor.value_or("<none>"));
        return HR_OK;
    }
    HResult RemoveElementById(const std::string& id) override {
        log.push_back("remove " + id);
        return HR_FAIL; // the result is ignored either way
    }
    HResult SetElementHtml(const std::string& id, const std::string& html) override {
        log.push_back("set " + id + " " + html);
        return HR_OK;
    }
    Log& log;
    bool loading = false;
    HResult navigateResult = HR_OK;
    HResult queryResult = HR_OK;
    HResult createResult = HR_OK;
    HResult classResult = HR_OK;
};

class FakeTimers : public TimerService {
  public:
    explicit FakeTimers(Log& calls) : log(calls) {}
    // Starting an id that already runs overwrites its period in the map rather than adding a
    // second entry.
    void StartTimer(uint32_t id, uint32_t milliseconds) override {
        log.push_back("start timer " + std::to_string(id) + " " + std::to_string(milliseconds));
        running[id] = milliseconds;
    }
    // Logs even when the id is not running, so tests see every stop the window asks for, including
    // stops of timers that were never started.
    void StopTimer(uint32_t id) override {
        log.push_back("stop timer " + std::to_string(id));
        running.erase(id);
    }
    bool Running(uint32_t id) const { return running.count(id) != 0; }
    Log& log;
    std::map<uint32_t, uint32_t> running;
};

class FakeServices : public SoundPlayer,
                     public Clock,
                     public UrlOpener,
                     public QuitPoster,
                     public AboutPresenter,
                     public DiscoveryControl,
                     public MessageBoxPresenter {
  public:
    explicit FakeServices(Log& calls) : log(calls) {}
    // Only the size is logged, so the 308-byte WAVE resource appears as "sound 308".
    void PlayWave(const unsigned char*, std::size_t size) override {
        log.push_back("sound " + std::to_string(size));
    }
    uint64_t Now() override { return now; }
    void OpenUrl(const std::string& url) override { log.push_back("open " + url); }
    void PostQuit(int code) override { log.push_back("quit " + std::to_string(code)); }
    void ShowAbout(const std::string& text) override { log.push_back("about " + text); }
    bool StartDiscovery() override {
        log.push_back("start discovery");
        return startResult;
    }
    void StopDiscovery() override { log.push_back("stop discovery"); }
    // Logging works although the method is const, because log is a reference to the shared vector.
    DiagnosisReport Diagnosis() const override {
        log.push_back("diagnosis");
        return report;
    }
    // Logged as "box [owned ]caption|text|type"; the answer is always 1.
    int ShowMessageBox(bool owned, const std::string& text, const std::string& caption,
                       uint32_t boxType) override {
        log.push_back(std::string("box ") + (owned ? "owned " : "") + caption + "|" + text + "|" +
                      std::to_string(boxType));
        return 1;
    }
    // Every error code maps to the same text, which the failure boxes show in place of %1.
    std::optional<std::string> SystemErrorText(HResult) override { return "Catastrophe"; }

    Log& log;
    uint64_t now = 0;
    bool startResult = true;
    DiagnosisReport report;
};

} // namespace orvdsc::test
