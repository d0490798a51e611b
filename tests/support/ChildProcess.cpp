#include "support/ChildProcess.h"

// What both platforms share: lines, waits and deadlines over the platform's Pump and Reap.
namespace orvdsc::test {

bool ChildProcess::ReadLine(std::string& line, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::size_t newline = pendingOutput.find('\n');
        if (newline != std::string::npos) {
            line = pendingOutput.substr(0, newline);
            pendingOutput.erase(0, newline + 1);
            return true;
        }
        if (!OutputOpen() || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        Pump(deadline);
    }
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // Both outputs are read to their end first, so that a child with much to say never blocks
    // on a full pipe while it is waited for.
    while ((OutputOpen() || ErrorsOpen()) && std::chrono::steady_clock::now() < deadline) {
        Pump(deadline);
    }
    while (!Reap() && std::chrono::steady_clock::now() < deadline) {
        Pump(deadline);
    }
    if (!exitStatus) {
        Kill();
    }
    return ExitStatus();
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Reap()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        Pump(deadline);
    }
    // What the child wrote before it ended is in the pipes by now.
    Drain();
    return true;
}

bool ChildProcess::Running() {
    return !Reap();
}

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const ProcessOptions& options) {
    ChildProcess child(argv, options);
    ProcessResult result;
    result.exitStatus = child.Wait(limit);
    result.out = child.Output();
    result.err = child.Errors();
    return result;
}

} // namespace orvdsc::test
