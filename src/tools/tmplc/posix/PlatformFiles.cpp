#include "tools/tmplc/PlatformFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvdsc::tmplc {

int OpenForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int CreateFileBeside(const std::string& path, std::string& tempPath, std::string& why) {
    std::string pattern = path + ".tmp.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    // mkostemp creates the file private (0600); the output should look like any other new file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        ::unlink(name.data());
        return -1;
    }
    tempPath = name.data();
    return fd;
}

bool RenameReplacing(const std::string& from, const std::string& to, std::string& why) {
    // rename(2) replaces the target atomically.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

void UseBinaryStandardStreams() {
    // POSIX streams carry bytes unchanged.
}

} // namespace orvdsc::tmplc
