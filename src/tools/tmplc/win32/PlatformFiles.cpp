// Files on Windows: the C runtime's descriptors, always in binary mode; names arrive in the
// process's ANSI code page (as argv does) and go to the wide-character calls converted from it.
#include "tools/tmplc/PlatformFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace orvdsc::tmplc {

namespace {

std::wstring Wide(const std::string& text) {
    int count =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

// The system's text for an error code of the last call, without its trailing line break.
std::string SystemMessage(DWORD error) {
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, buffer, sizeof buffer, nullptr);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                          buffer[length - 1] == ' ' || buffer[length - 1] == '.')) {
        --length;
    }
    if (length == 0) {
        return "system error " + std::to_string(error);
    }
    return std::string(buffer, length);
}

} // namespace

int OpenForReading(const std::string& path) {
    return ::_wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int CreateFileBeside(const std::string& path, std::string& tempPath, std::string& why) {
    // A name from the process id, the time and a counter; _O_EXCL refuses one that exists, and
    // the next try takes another.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp.%lx%llx%x", GetCurrentProcessId(),
                      static_cast<unsigned long long>(GetTickCount64()), ++counter);
        std::string name = path + suffix;
        int fd =
            ::_wopen(Wide(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                     _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            tempPath = name;
            return fd;
        }
        if (errno != EEXIST) {
            why = std::strerror(errno);
            return -1;
        }
    }
    why = "no unused temporary file name";
    return -1;
}

bool RenameReplacing(const std::string& from, const std::string& to, std::string& why) {
    // The C library's rename refuses an existing target on Windows; MoveFileExW replaces it.
    if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        why = SystemMessage(GetLastError());
        return false;
    }
    return true;
}

void RemoveFile(const std::string& path) {
    ::_wunlink(Wide(path).c_str());
}

void UseBinaryStandardStreams() {
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
}

} // namespace orvdsc::tmplc
