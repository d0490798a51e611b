#include "discovery/client/win32/Win32Services.h"

#include "discovery/client/win32/WideConversion.h"

#include <windows.h>

#include <mmsystem.h>
#include <shellapi.h>

namespace orvdsc {

void Win32UrlOpener::OpenUrl(const std::string& url) {
    const std::wstring wide = WideFromUtf8(url);
    ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, L".", SW_SHOW);
}

void Win32SoundPlayer::PlayWave(const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) {
        return;
    }
    // The image lies in the module's resources for the life of the process, as SND_ASYNC with
    // SND_MEMORY requires.
    PlaySoundW(reinterpret_cast<const wchar_t*>(bytes), nullptr,
               SND_MEMORY | SND_ASYNC | SND_NODEFAULT | SND_NOWAIT);
}

uint64_t Win32Clock::Now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return ticks / 1000;
}

void Win32QuitPoster::PostQuit(int code) {
    PostQuitMessage(code);
}

} // namespace orvdsc
