#pragma once

#include "discovery/client/DiagnosisReport.h"
#include "discovery/client/ResourceProtocol.h"
#include "discovery/client/ShellSettings.h"
#include "discovery/client/WindowMessages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvdsc {

class AboutPresenter;
class Clock;
class ContentStore;
class DiscoveryControl;
class MessageBoxes;
class PageOperations;
class QuitPoster;
class SoundPlayer;
class TimerService;
class UrlOpener;

// Everything the main window's logic acts on. All references outlive the MainWindowLogic.
struct MainWindowServices {
    PageOperations& page;
    TimerService& timers;
    SoundPlayer& sound;
    Clock& clock;
    MessageBoxes& boxes;
    UrlOpener& urls;
    QuitPoster& quit;
    DiscoveryControl& discovery;
    AboutPresenter& about;
    const ContentStore& content;
};

// The main window's behaviour without the window: its private messages, its three timers, the
// discovery sound's pacing and the About command. The shell forwards the window's events to
// these entry points on the main thread; nothing here needs a lock.
//
// Page states: the start page loads; OnRootPageServed starts TIMER_READY_POLL (100 ms); once
// the page is ready, discovery starts and, with a not-found URL, TIMER_NOT_FOUND runs until the
// first endpoint is shown; if it fires first, discovery stops and the not-found page is shown,
// after which endpoint messages change nothing until the start page is served again.
// What the search saw is taken when the not-found wait fires, while discovery still runs; once
// the not-found page has been served and is ready (TIMER_DIAGNOSIS_POLL, 100 ms), it is put
// below the page's content as one element, once. A retry or a new search before then drops it.
// The sound is held back until TIMER_SOUND_QUIET has fired once, then paced by soundInterval.
class MainWindowLogic : public RootPageListener {
  public:
    MainWindowLogic(ShellSettings settings, MainWindowServices services);

    // The window was created: starts TIMER_SOUND_QUIET with quietPeriod milliseconds.
    void OnCreated();

    // The protocol served "orvdsc:root" completely: clears notFoundShown and (re)starts the
    // ready poll.
    void OnRootPageServed() override;

    // The protocol served a resource page: when it is the not-found page that waits for its
    // diagnosis, the poll for its ready state starts.
    void OnResourceServed(std::string_view url) override;

    // A timer tick. False when `id` is none of the four timers (default handling applies).
    [[nodiscard]] bool HandleTimer(uint32_t id);

    // Dispatches a WMU_* message, consuming its strings. False for other message numbers.
    [[nodiscard]] bool HandleMessage(WindowMessage& message);

    void OnOpenUrl(const std::string& url);
    void OnEndpointAdded(const std::string& id, const std::string& html);
    void OnEndpointChanged(const std::string& id, const std::string& html);
    void OnEndpointRemoved(const std::string& id);

    // The About command: shows the About box with the about and licence text (resource TEXT
    // ABOUT) when the content has it.
    void OnAboutCommand();

    // Command "new search": the search starts over, from whatever the page shows, as the
    // not-found page's Retry link starts it. The waits stop and so does discovery, so that every
    // device is announced anew; endpoint messages change nothing from now on, since those that
    // the stopped worker still has queued belong to the old page. The shell then posts
    // WMU_NEW_SEARCH behind them: its arrival loads the start page (string 16), whose serving
    // starts the poll and discovery again, and whose intro element goes with its first endpoint.
    void OnNewSearchCommand();

    // The window is being destroyed: the message loop ends with exit code 0.
    void OnDestroy();

    // Plays the discovery sound if the pacing allows; called after each endpoint inserted.
    void PlayDiscoverySound();

    bool NotFoundShown() const { return notFoundShown; }
    // A diagnosis waits for the not-found page to be ready.
    bool DiagnosisPending() const { return diagnosis.has_value(); }
    bool SoundArmed() const { return soundArmed; }
    uint64_t NextSoundTime() const { return nextSoundTime; }
    const ShellSettings& Settings() const { return settings; }

  private:
    void OnReadyPollTick();
    void OnNotFoundTick();
    void OnSoundQuietTick();
    void OnNewSearchQueued();
    void OnDiagnosisPollTick();
    void ShowDiagnosis(const DiagnosisReport& report);
    void DropDiagnosis();

    ShellSettings settings;
    // The intro element's id as the settings gave it: a new search's start page has it again.
    std::optional<std::string> introAtStart;
    MainWindowServices services;
    // The not-found page or a new search was requested: endpoint messages change nothing.
    bool notFoundShown = false;
    // What the search that found nothing saw, until it is in the not-found page. While it is
    // absent, TIMER_DIAGNOSIS_POLL does not run.
    std::optional<DiagnosisReport> diagnosis;
    bool soundArmed = false;
    uint64_t nextSoundTime = 0;
};

} // namespace orvdsc
