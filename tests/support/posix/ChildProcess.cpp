#include "support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvdsc::test {

// The child's end is waited for through a process file descriptor, which poll() watches beside
// the pipes: no thread and no polling interval (where the system has no such descriptor, short
// slices of the wait look for the end instead).
struct ChildProcess::Platform {
    pid_t pid = -1; // -1 once reaped
    unsigned long id = 0;
    int ended = -1; // the pidfd; readable once the child ended
    int output = -1;
    int errorOutput = -1;
};

namespace {

// Reads what `fd` has into `text`; closes it and sets it to -1 at its end.
void ReadAvailable(int& fd, std::string& text) {
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
    }
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// The test's environment with `changes` applied, as NAME=value strings.
std::vector<std::string> ChangedEnvironment(const ProcessOptions& options) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        std::string name = variable.substr(0, variable.find('='));
        bool changed = false;
        for (const auto& change : options.environment) {
            changed = changed || change.first == name;
        }
        if (!changed) {
            variables.push_back(variable);
        }
    }
    for (const auto& [name, value] : options.environment) {
        if (value) {
            variables.push_back(name + "=" + *value);
        }
    }
    return variables;
}

std::vector<char*> Pointers(const std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (const std::string& word : words) {
        pointers.push_back(const_cast<char*>(word.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
    : platform(std::make_unique<Platform>()) {
    int outPipe[2];
    int errPipe[2];
    if (argv.empty() || pipe2(outPipe, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return;
    }
    std::vector<char*> arguments = Pointers(argv);
    std::vector<std::string> variables = ChangedEnvironment(options);
    std::vector<char*> environment = Pointers(variables);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t child = -1;
    int spawned = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(),
                               options.environment.empty() ? environ : environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    platform->output = outPipe[0];
    platform->errorOutput = errPipe[0];
    if (spawned != 0) {
        errors = "cannot start " + argv[0] + ": " + std::strerror(spawned) + "\n";
        return;
    }
    platform->pid = child;
    platform->id = static_cast<unsigned long>(child);
    // Where the system refuses it (a kernel before 5.3, a sandbox that filters the call), Pump
    // looks for the child's end at short intervals instead.
    platform->ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
}

ChildProcess::~ChildProcess() {
    Kill();
    CloseIfOpen(platform->output);
    CloseIfOpen(platform->errorOutput);
}

bool ChildProcess::Started() const {
    return platform->id != 0;
}

unsigned long ChildProcess::Id() const {
    return platform->id;
}

bool ChildProcess::OutputOpen() const {
    return platform->output >= 0;
}

bool ChildProcess::ErrorsOpen() const {
    return platform->errorOutput >= 0;
}

bool ChildProcess::Reap() {
    if (exitStatus) {
        return true;
    }
    if (platform->pid <= 0) {
        exitStatus = -1;
        return true;
    }
    int status = 0;
    if (waitpid(platform->pid, &status, WNOHANG) != platform->pid) {
        return false;
    }
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    platform->pid = -1;
    CloseIfOpen(platform->ended);
    return true;
}

void ChildProcess::Pump(std::chrono::steady_clock::time_point deadline) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return;
    }
    // Without a pidfd nothing tells of the child's end: the wait is cut into short slices, after
    // each of which the child is looked for.
    const bool unnoticedEnd = platform->pid > 0 && platform->ended < 0;
    if (unnoticedEnd) {
        left = std::min(left, std::chrono::milliseconds(10));
    }
    pollfd ready[3] = {{platform->output, POLLIN, 0},
                       {platform->errorOutput, POLLIN, 0},
                       {platform->ended, POLLIN, 0}};
    if (ready[0].fd < 0 && ready[1].fd < 0 && ready[2].fd < 0 && !unnoticedEnd) {
        return;
    }
    // poll() skips entries with a negative descriptor (and with none, only waits).
    if (poll(ready, 3, static_cast<int>(left.count())) <= 0) {
        if (unnoticedEnd) {
            Reap();
        }
        return;
    }
    if (platform->output >= 0 && ready[0].revents != 0) {
        ReadAvailable(platform->output, pendingOutput);
    }
    if (platform->errorOutput >= 0 && ready[1].revents != 0) {
        ReadAvailable(platform->errorOutput, errors);
    }
    if ((platform->ended >= 0 && ready[2].revents != 0) || unnoticedEnd) {
        Reap();
    }
}

void ChildProcess::Drain() {
    for (;;) {
        pollfd ready[2] = {{platform->output, POLLIN, 0}, {platform->errorOutput, POLLIN, 0}};
        if ((ready[0].fd < 0 && ready[1].fd < 0) || poll(ready, 2, 0) <= 0) {
            return;
        }
        if (platform->output >= 0 && ready[0].revents != 0) {
            ReadAvailable(platform->output, pendingOutput);
        }
        if (platform->errorOutput >= 0 && ready[1].revents != 0) {
            ReadAvailable(platform->errorOutput, errors);
        }
    }
}

void ChildProcess::Signal(int signalNumber) {
    if (platform->pid > 0) {
        kill(platform->pid, signalNumber);
    }
}

void ChildProcess::Terminate() {
    Signal(SIGTERM);
}

void ChildProcess::Kill() {
    if (platform->pid <= 0) {
        return;
    }
    kill(platform->pid, SIGKILL);
    int status = 0;
    while (waitpid(platform->pid, &status, 0) < 0 && errno == EINTR) {
    }
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    platform->pid = -1;
    CloseIfOpen(platform->ended);
}

std::string ToolPath(const char* name) {
    char self[4096];
    ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
    if (size <= 0) {
        return name;
    }
    std::string path(self, static_cast<std::size_t>(size));
    return path.substr(0, path.rfind('/') + 1) + name;
}

} // namespace orvdsc::test
