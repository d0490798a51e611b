#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvdsc::test {

// How a child starts beside its command line.
struct ProcessOptions {
    // Variables set (a value) or removed (no value) over the test's own environment.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

// A program run as a child process: standard input is empty, standard output is read line by
// line under a deadline, standard error is collected. Every wait has a deadline and waits on the
// child's pipes and its end, never by sleeping. The one way tests start a program; POSIX and
// Windows each have their implementation (posix/ and win32/ChildProcess.cpp).
class ChildProcess {
  public:
    // Starts argv[0] (a path, or a name looked up in PATH) with `argv`. On Windows the command
    // line is quoted so that the child's C runtime splits it into `argv` again.
    explicit ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    ~ChildProcess(); // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const;
    // The child's process id (0 when it did not start).
    unsigned long Id() const;

    // The next line without its newline; false when the output ended or the limit passed.
    bool ReadLine(std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads both outputs to their end and waits for the exit (all within `limit`; then the child
    // is killed), and returns the exit status, or -1 when it did not exit normally.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits for the child's end within `limit`, collecting what it writes meanwhile, but not for
    // its outputs to close (a grandchild may hold them). False when it still runs at the limit.
    bool WaitForExit(std::chrono::milliseconds limit);
    // Whether the child still runs, without waiting.
    bool Running();
    // After the child ended: its exit status, or -1 when it did not exit normally.
    int ExitStatus() const { return exitStatus.value_or(-1); }

    // Asks the child to end (SIGTERM; on Windows, where nothing can be asked, it ends it), or
    // ends it at once (SIGKILL). A child ended so has the exit status -1.
    void Terminate();
    void Kill();
#ifndef _WIN32
    void Signal(int signalNumber);
#endif

    // Standard output that ReadLine has not returned, and standard error, as read so far.
    const std::string& Output() const {
        return pendingOutput;
    }
    const std::string& Errors() const {
        return errors;
    }

  private:
    struct Platform; // the child's process and pipe handles

    // Waits until an output has something (or ends), the child ends, or the deadline passes,
    // and appends what arrived.
    void Pump(std::chrono::steady_clock::time_point deadline);
    // Appends what the outputs hold now, without waiting.
    void Drain();
    bool OutputOpen() const;
    bool ErrorsOpen() const;
    // Takes the child's exit status once it ended, without waiting; true when it has one.
    bool Reap();

    std::unique_ptr<Platform> platform;
    std::optional<int> exitStatus;
    std::string pendingOutput;
    std::string errors;
};

// What a program run to its end did.
struct ProcessResult {
    int exitStatus = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs `argv` to its end (killed after `limit`) and returns its exit status and outputs.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         std::chrono::milliseconds limit = std::chrono::seconds(30),
                         const ProcessOptions& options = {});

// The path of a program built next to the running test executable (`name` without ".exe").
std::string ToolPath(const char* name);

} // namespace orvdsc::test
