#pragma once

#include "discovery/client/WindowServices.h"

namespace orvdsc {

// Opens a URL with ShellExecuteW "open" (no owner, directory ".", shown); failures are not
// reported.
class Win32UrlOpener : public UrlOpener {
  public:
    void OpenUrl(const std::string& url) override;
};

// The WAVE image played from memory with PlaySoundW, asynchronously, without the default sound;
// a sound that cannot play is dropped.
class Win32SoundPlayer : public SoundPlayer {
  public:
    void PlayWave(const unsigned char* bytes, std::size_t size) override;
};

// The system time as a FILETIME divided by 1000: units of 100 microseconds.
class Win32Clock : public Clock {
  public:
    uint64_t Now() override;
};

// Ends the message loop with PostQuitMessage.
class Win32QuitPoster : public QuitPoster {
  public:
    void PostQuit(int code) override;
};

} // namespace orvdsc
