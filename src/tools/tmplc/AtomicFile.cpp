#include "tools/tmplc/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvdsc::tmplc {

AtomicFile::~AtomicFile() {
    Discard();
}

bool AtomicFile::Open(const std::string& path, std::string& why) {
    Discard();
    std::string pattern = path + ".tmp.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // mkostemp creates the file private (0600); the output should look like any other new file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        ::unlink(name.data());
        return false;
    }
    fd_ = fd;
    path_ = path;
    tempPath_ = name.data();
    return true;
}

bool AtomicFile::Write(std::span<const uint8_t> bytes, std::string& why) {
    if (fd_ < 0) {
        why = "no file is open";
        return false;
    }
    while (!bytes.empty()) {
        ssize_t wrote = ::write(fd_, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0) {
            why = std::strerror(errno);
            return false;
        }
        bytes = bytes.subspan(static_cast<size_t>(wrote));
    }
    return true;
}

bool AtomicFile::Commit(std::string& why) {
    if (fd_ < 0) {
        why = "no file is open";
        return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        why = std::strerror(errno);
        Discard();
        return false;
    }
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        why = std::strerror(errno);
        Discard();
        return false;
    }
    tempPath_.clear();
    return true;
}

void AtomicFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

} // namespace orvdsc::tmplc
