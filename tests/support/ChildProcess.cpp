#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvdsc::test {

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

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return;
    }
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t child = -1;
    if (!argv.empty() &&
        posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ) == 0) {
        pid = child;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    output = outPipe[0];
    errorOutput = errPipe[0];
}

ChildProcess::~ChildProcess() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int fd : {output, errorOutput}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void ChildProcess::Pump(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || (output < 0 && errorOutput < 0)) {
        return;
    }
    pollfd ready[2] = {{output, POLLIN, 0}, {errorOutput, POLLIN, 0}};
    if (poll(ready, 2, static_cast<int>(left.count())) <= 0) {
        return;
    }
    if (output >= 0 && ready[0].revents != 0) {
        ReadAvailable(output, pendingOutput);
    }
    if (errorOutput >= 0 && ready[1].revents != 0) {
        ReadAvailable(errorOutput, errors);
    }
}

bool ChildProcess::ReadLine(std::string& line, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::size_t newline = pendingOutput.find('\n');
        if (newline != std::string::npos) {
            line = pendingOutput.substr(0, newline);
            pendingOutput.erase(0, newline + 1);
            return true;
        }
        if (output < 0 || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        Pump(deadline);
    }
}

void ChildProcess::Signal(int signalNumber) {
    if (pid > 0) {
        kill(pid, signalNumber);
    }
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // Both outputs are read to their end first, so that a child with much to say never blocks
    // on a full pipe while it is waited for.
    while ((output >= 0 || errorOutput >= 0) && std::chrono::steady_clock::now() < deadline) {
        Pump(deadline);
    }
    if (pid <= 0) {
        return -1;
    }
    // waitpid blocks on its own thread, so that the wait has a deadline without polling.
    const int child = pid;
    auto reaped = std::async(std::launch::async, [child] {
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    if (reaped.wait_until(deadline) != std::future_status::ready) {
        kill(child, SIGKILL);
    }
    pid = -1;
    return reaped.get();
}

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    ChildProcess child(argv);
    ProcessResult result;
    result.exitStatus = child.Wait(limit);
    result.out = child.Output();
    result.err = child.Errors();
    return result;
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
