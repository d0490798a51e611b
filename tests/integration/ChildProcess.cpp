/*
 * Runs a tool as a child process whose standard output comes back through a pipe, and finds tools
 * built beside the test executable. The constructor forks and execs the tool with its stdout on
 * the pipe. ReadLine collects reads in `pending` and hands out whole lines until the output ends
 * or a deadline passes. Wait reaps the child under a time limit and clears `pid`, so later Signal
 * and destructor calls leave it alone.
 */
#include "integration/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvdsc::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    // O_CLOEXEC keeps both pipe ends out of the executed tool; the dup2 copy on descriptor 1 lacks
    // the flag, so only stdout survives exec.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        execv(arguments[0], arguments.data());
        // Exit status 127 marks a failed execv; _exit skips the copied process's atexit handlers.
        _exit(127);
    }
    // Closing the parent's write end lets read return 0 once the child exits, which sets `ended`.
    close(pipeEnds[1]);
    output = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (output >= 0) {
        close(output);
    }
}

bool ChildProcess::ReadLine(std::string& line, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Complete lines already in `pending` are still returned after the end; a trailing partial
        // line never is.
        if (ended || output < 0 || left.count() <= 0) {
            return false;
        }
        pollfd ready{output, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            // A poll timeout loops back so the deadline check above ends the call.
            continue;
        }
        char buffer[4096];
        ssize_t got = read(output, buffer, sizeof buffer);
        if (got <= 0) {
            ended = true;
        } else {
            pending.append(buffer, static_cast<std::size_t>(got));
        }
    }
}

void ChildProcess::Signal(int signalNumber) {
    if (pid > 0) {
        kill(pid, signalNumber);
    }
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
    if (pid <= 0) {
        return -1;
    }
    // waitpid blocks on its own thread, so that the wait has a deadline without polling.
    const int child = pid;
    auto reaped = std::async(std::launch::async, [child] {
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    if (reaped.wait_for(limit) != std::future_status::ready) {
        // After the kill, get() waits for waitpid to reap the child; a killed child did not exit
        // normally, so the result is -1.
        kill(child, SIGKILL);
    }
    pid = -1;
    return reaped.get();
}

std::string ToolPath(const char* name) {
    char self[4096];
    ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
    if (size <= 0) {
        return name;
    }
    std::string path(self, static_cast<std::size_t>(size));
    // readlink does not add a terminator, hence the explicit length; "/b/tests/run" yields
    // "/b/tests/" + name.
    return path.substr(0, path.rfind('/') + 1) + name;
}

} // namespace orvdsc::test
