/*
 * Reads a whole file into a string through a descriptor that a local wrapper closes on every
 * return path. It retries interrupted reads and gathers the bytes in a separate buffer, so the
 * caller's string changes only on success.
 */
#include "tools/tmplc/FileBytes.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "tools/tmplc/PlatformFiles.h"

namespace orvdsc::tmplc {

namespace {

// Closes the descriptor when the read is over, however it ended.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

} // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& why) {
    FileDescriptor fd(OpenForReading(path));
    if (fd.Get() < 0) {
        why = std::strerror(errno);
        return false;
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than reported.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            why = std::strerror(errno);
            return false;
        }
        // Zero bytes read marks the end of the file; an empty file yields an empty string.
        if (got == 0) {
            break;
        }
        data.append(buffer, static_cast<size_t>(got));
    }
    bytes = std::move(data);
    return true;
}

} // namespace orvdsc::tmplc
