#pragma once

#include "discovery/client/DiagnosisReport.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What the main window's logic asks of the platform besides the page: timers, the sound, the
// clock, the default URL handler, the end of the message loop, the About box and the start and
// stop of discovery. The shell implements these with its toolkit; tests implement them with
// fakes. All are called on the main thread only.
namespace orvdsc {

constexpr uint32_t TIMER_READY_POLL = 1;
constexpr uint32_t TIMER_NOT_FOUND = 2;
constexpr uint32_t TIMER_SOUND_QUIET = 3;
// Polls the ready state of the not-found page, so that the diagnosis goes into that page.
constexpr uint32_t TIMER_DIAGNOSIS_POLL = 4;

// Periodic timers kept by id on the main window. Each tick calls MainWindowLogic::HandleTimer(id)
// on the main thread until the timer is stopped.
class TimerService {
  public:
    virtual ~TimerService() = default;
    // Starts timer `id` with the period `milliseconds`; a running timer of that id restarts.
    virtual void StartTimer(uint32_t id, uint32_t milliseconds) = 0;
    // Stops timer `id`; nothing happens when it is not running.
    virtual void StopTimer(uint32_t id) = 0;
};

// Plays a RIFF WAVE image in the background. A sound that cannot be played at once (device
// busy, no audio, bad data) is dropped; the call never waits for the sound or the device.
// The bytes stay valid for the life of the process.
class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    virtual void PlayWave(const unsigned char* bytes, std::size_t size) = 0;
};

// The sound clock: the system time in units of 100 microseconds (10000 is one second).
class Clock {
  public:
    virtual ~Clock() = default;
    virtual uint64_t Now() = 0;
};

// Opens a URL with the user's default handler; failures are not reported.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    virtual void OpenUrl(const std::string& url) = 0;
};

// The codes that end the message loop; each becomes the process's exit status.
constexpr int QUIT_WINDOW_CLOSED = 0;       // the main window was destroyed
constexpr int QUIT_NO_START_URL = -1;       // string 16 is absent
constexpr int QUIT_START_PAGE_FAILED = -2;  // the view refused to load the start page
constexpr int QUIT_PAGE_STATE_UNKNOWN = -3; // the page's ready state cannot be read
constexpr int QUIT_DISCOVERY_FAILED = -4;   // discovery cannot be started

// Ends the message loop with `code` (one of the QUIT_ codes above).
class QuitPoster {
  public:
    virtual ~QuitPoster() = default;
    virtual void PostQuit(int code) = 0;
};

// Shows the modal About box with the program's about and licence text; it closes only through
// its OK button (or Enter).
class AboutPresenter {
  public:
    virtual ~AboutPresenter() = default;
    virtual void ShowAbout(const std::string& text) = 0;
};

// The start and stop of the one discovery of the process.
class DiscoveryControl {
  public:
    virtual ~DiscoveryControl() = default;
    // True when discovery runs afterwards, also when it ran already.
    [[nodiscard]] virtual bool StartDiscovery() = 0;
    // Stops a running discovery and waits for its worker; nothing happens when none runs.
    virtual void StopDiscovery() = 0;
    // What the running search saw so far (an empty report when none runs).
    virtual DiagnosisReport Diagnosis() const = 0;
};

} // namespace orvdsc
