/*
 * Writes into a temporary file created beside the target, then closes it and renames it over the
 * target on Commit. A failed close or rename, a reopen, or destruction before Commit closes the
 * descriptor and removes the temporary file, so the target keeps its old contents.
 */
#include "tools/tmplc/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "tools/tmplc/PlatformFiles.h"

namespace orvdsc::tmplc {

AtomicFile::~AtomicFile() {
    Discard();
}

bool AtomicFile::Open(const std::string& path, std::string& why) {
    // Drops any earlier temporary file, so reopening a writer leaves no stray file behind.
    Discard();
    std::string name;
    int fd = CreateFileBeside(path, name, why);
    if (fd < 0) {
        return false;
    }
    fd_ = fd;
    path_ = path;
    tempPath_ = name;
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
        // A short write advances past the bytes taken and loops for the rest.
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
    // Cleared before close, so Discard does not close the descriptor again after a failed close.
    fd_ = -1;
    if (::close(fd) != 0) {
        why = std::strerror(errno);
        Discard();
        return false;
    }
    if (!RenameReplacing(tempPath_, path_, why)) {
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
        RemoveFile(tempPath_);
        tempPath_.clear();
    }
}

} // namespace orvdsc::tmplc
