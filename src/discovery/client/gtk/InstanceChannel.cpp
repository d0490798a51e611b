#include "discovery/client/gtk/InstanceChannel.h"

#include "discovery/client/gtk/InstanceSocketPath.h"

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace orvdsc {

namespace {

// Bounds every exchange on the socket, so that a hung peer cannot hang start-up.
constexpr int IO_TIMEOUT_MS = 2000;
constexpr std::size_t MAX_LINE = 64;

// The caller has made sure that the path fits (FindInstanceSocketPlace).
socklen_t MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(path.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path, path.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + 1);
}

// A file descriptor that closes itself.
class Descriptor {
  public:
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd; }
    int Release() { return std::exchange(fd, -1); }

  private:
    int fd;
};

enum class Listener { Answers, Stale, Unknown };

// Whether something listens on the socket file at `path`. A refused connection means that the
// file is left over from an instance that ended without removing it.
Listener ProbeListener(const std::string& path) {
    Descriptor probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (probe.Get() < 0) {
        return Listener::Unknown;
    }
    sockaddr_un address;
    const socklen_t length = MakeAddress(path, address);
    if (connect(probe.Get(), reinterpret_cast<sockaddr*>(&address), length) == 0 ||
        errno == EAGAIN || errno == EINPROGRESS) {
        return Listener::Answers;
    }
    return errno == ECONNREFUSED ? Listener::Stale : Listener::Unknown;
}

bool PeerIsSameUser(int fd, int* peerPid) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    if (peerPid != nullptr) {
        *peerPid = credentials.pid;
    }
    return credentials.uid == getuid();
}

bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready == 1;
}

std::string ReadLine(int fd, int timeoutMs) {
    std::string line;
    char c;
    while (line.size() < MAX_LINE && WaitFor(fd, POLLIN, timeoutMs)) {
        const ssize_t n = read(fd, &c, 1);
        if (n != 1 || c == '\n') {
            break;
        }
        line.push_back(c);
    }
    return line;
}

bool WriteAll(int fd, const std::string& text) {
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// A descriptor that becomes readable when the process `pid` ends, or -1.
int OpenProcess(int pid) {
    return pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
}

} // namespace

// The listening side of the first instance. Each accepted connection is answered at once: the
// request is one short line that the peer sends right after connecting.
struct InstanceChannel::Server {
    int fd = -1;
    unsigned watch = 0;
    Handlers handlers;
    // The socket file this server bound, removed when it ends unless it was replaced meanwhile.
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;

    ~Server() {
        if (watch != 0) {
            g_source_remove(watch);
        }
        if (fd >= 0) {
            close(fd);
        }
        struct stat info {};
        if (!path.empty() && lstat(path.c_str(), &info) == 0 && info.st_dev == device &&
            info.st_ino == inode) {
            unlink(path.c_str());
        }
    }

    static gboolean OnConnection(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<Server*>(data);
        const int connection = accept4(self->fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            self->Answer(connection);
            close(connection);
        }
        return G_SOURCE_CONTINUE;
    }

    void Answer(int connection) {
        if (!PeerIsSameUser(connection, nullptr)) {
            return;
        }
        const std::string request = ReadLine(connection, IO_TIMEOUT_MS);
        if (request == "QUERY") {
            const bool exists = handlers.hasWindow && handlers.hasWindow();
            WriteAll(connection, exists ? "WINDOW\n" : "NOWINDOW\n");
        } else if (request.rfind("SHOW ", 0) == 0) {
            const int showCommand = static_cast<int>(std::strtol(request.c_str() + 5, nullptr, 10));
            const bool shown = handlers.show && handlers.show(showCommand);
            WriteAll(connection, shown ? "SHOWN\n" : "NOWINDOW\n");
        } else if (request == "CLOSE") {
            // The reply goes out before the window closes, so that the peer starts its wait
            // for this process's end only once the close is under way.
            const bool closing = handlers.close && handlers.close();
            WriteAll(connection, closing ? "CLOSING\n" : "NOWINDOW\n");
        }
    }
};

InstanceChannel::InstanceChannel(std::string className)
    : InstanceChannel(std::move(className),
                      g_getenv("XDG_RUNTIME_DIR") != nullptr
                          ? std::optional<std::string>(g_getenv("XDG_RUNTIME_DIR"))
                          : std::nullopt,
                      "/tmp") {}

InstanceChannel::InstanceChannel(std::string className, std::optional<std::string> runtime,
                                 std::string fallbackParent)
    : name(std::move(className)), runtimeDir(std::move(runtime)),
      fallbackRoot(std::move(fallbackParent)) {}

InstanceChannel::~InstanceChannel() = default;

const std::string& InstanceChannel::SocketPath() {
    if (!socketPath) {
        const InstanceSocketPlace place = FindInstanceSocketPlace(name, runtimeDir, fallbackRoot);
        socketPath = place.path;
        // Said once, so that a user whose instances are no longer kept to one learns why.
        if (place.path.empty()) {
            std::fprintf(stderr,
                         "orvdsc: no private directory for the single-instance socket "
                         "(%s/orvdsc-%u is not a directory of this user with mode 0700); "
                         "instances are not kept to one\n",
                         fallbackRoot.c_str(), static_cast<unsigned>(geteuid()));
        } else if (place.usedFallback && runtimeDir && !runtimeDir->empty()) {
            std::fprintf(stderr,
                         "orvdsc: XDG_RUNTIME_DIR (%s) is not a directory of this user with "
                         "mode 0700; the single-instance socket is %s\n",
                         runtimeDir->c_str(), place.path.c_str());
        }
    }
    return *socketPath;
}

bool InstanceChannel::Claim(Handlers handlers) {
    const std::string path = SocketPath();
    if (path.empty()) {
        claimFailed = true;
        return false;
    }
    // One claim at a time, so that two instances starting together cannot both take the place
    // of a stale socket. Closing the lock file releases the lock.
    Descriptor lock(
        open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    int locked = -1;
    if (lock.Get() >= 0) {
        do {
            locked = flock(lock.Get(), LOCK_EX);
        } while (locked != 0 && errno == EINTR);
    }
    Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (locked != 0 || fd.Get() < 0) {
        claimFailed = true;
        return false;
    }
    sockaddr_un address;
    const socklen_t length = MakeAddress(path, address);
    auto bindSocket = [&] {
        return bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), length) == 0;
    };
    bool bound = bindSocket();
    if (!bound && errno == EADDRINUSE) {
        switch (ProbeListener(path)) {
        case Listener::Answers:
            return false;
        case Listener::Stale:
            bound = unlink(path.c_str()) == 0 && bindSocket();
            break;
        case Listener::Unknown:
            break;
        }
    }
    struct stat info {};
    if (!bound || listen(fd.Get(), 8) != 0 || lstat(path.c_str(), &info) != 0) {
        claimFailed = true;
        return false;
    }
    server = std::make_unique<Server>();
    server->fd = fd.Release();
    server->handlers = std::move(handlers);
    server->path = path;
    server->device = info.st_dev;
    server->inode = info.st_ino;
    server->watch = g_unix_fd_add(server->fd, G_IO_IN, Server::OnConnection, server.get());
    return true;
}

int InstanceChannel::Connect(int& peerPid) {
    const std::string& path = SocketPath();
    if (path.empty()) {
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address;
    const socklen_t length = MakeAddress(path, address);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        !PeerIsSameUser(fd, &peerPid)) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string InstanceChannel::Request(int fd, const char* line) const {
    if (!WriteAll(fd, line)) {
        return {};
    }
    return ReadLine(fd, IO_TIMEOUT_MS);
}

InstanceChannel::Answer InstanceChannel::QueryPrevious() {
    int peerPid = 0;
    const int fd = Connect(peerPid);
    if (fd < 0) {
        return Answer::NoPrevious;
    }
    const std::string reply = Request(fd, "QUERY\n");
    close(fd);
    return reply == "WINDOW" ? Answer::HasWindow : Answer::NoWindow;
}

InstanceChannel::Answer InstanceChannel::ShowPrevious(int showCommand) {
    int peerPid = 0;
    const int fd = Connect(peerPid);
    if (fd < 0) {
        return Answer::NoPrevious;
    }
    const std::string line = "SHOW " + std::to_string(showCommand) + "\n";
    const std::string reply = Request(fd, line.c_str());
    close(fd);
    return reply == "SHOWN" ? Answer::Shown : Answer::NoWindow;
}

InstanceChannel::Answer InstanceChannel::ClosePrevious(int waitMs) {
    int peerPid = 0;
    const int fd = Connect(peerPid);
    if (fd < 0) {
        return Answer::NoPrevious;
    }
    // The process is opened before it is asked to close, so that its end cannot be missed and
    // a process that cannot be watched is left alone.
    const int processFd = OpenProcess(peerPid);
    if (processFd < 0) {
        close(fd);
        return Answer::CannotWatch;
    }
    const std::string reply = Request(fd, "CLOSE\n");
    close(fd);
    Answer answer = Answer::NoWindow;
    if (reply == "CLOSING") {
        answer = WaitFor(processFd, POLLIN, waitMs) ? Answer::Ended : Answer::StillRunning;
    }
    close(processFd);
    return answer;
}

} // namespace orvdsc
