#include "discovery/client/gtk/InstanceSocketPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvdsc {

namespace {

// The socket's path must fit a Unix socket address with its terminating NUL.
constexpr std::size_t MAX_SOCKET_PATH = sizeof(sockaddr_un::sun_path) - 1;

// A directory opened without following a link in its last component; -1 when it is missing,
// a link or no directory.
int OpenDirectory(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool IsPrivate(int directory) {
    struct stat info {};
    return fstat(directory, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 0777) == 0700;
}

// The fallback directory under `root`, made when missing; empty when it cannot be made or is
// not private.
std::string FallbackDirectory(const std::string& root) {
    const std::string path = root + "/orvdsc-" + std::to_string(geteuid());
    const bool made = mkdir(path.c_str(), 0700) == 0;
    const int directory = OpenDirectory(path);
    if (directory < 0) {
        return {};
    }
    if (made) {
        // The umask may have taken bits away from a directory that is new and ours; through
        // the descriptor, so that nothing put in its place in between is changed.
        fchmod(directory, 0700);
    }
    const bool usable = IsPrivate(directory);
    close(directory);
    return usable ? path : std::string();
}

} // namespace

bool IsPrivateDirectory(const std::string& path) {
    const int directory = OpenDirectory(path);
    if (directory < 0) {
        return false;
    }
    const bool usable = IsPrivate(directory);
    close(directory);
    return usable;
}

InstanceSocketPlace FindInstanceSocketPlace(const std::string& name,
                                            const std::optional<std::string>& runtimeDir,
                                            const std::string& fallbackRoot) {
    auto fits = [&name](const std::string& directory) {
        return directory.size() + 1 + name.size() <= MAX_SOCKET_PATH;
    };
    if (runtimeDir && !runtimeDir->empty() && (*runtimeDir)[0] == '/' && fits(*runtimeDir) &&
        IsPrivateDirectory(*runtimeDir)) {
        return {*runtimeDir + "/" + name, false};
    }
    const std::string fallback = FallbackDirectory(fallbackRoot);
    if (fallback.empty() || !fits(fallback)) {
        return {{}, true};
    }
    return {fallback + "/" + name, true};
}

} // namespace orvdsc
