#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace orvdsc::test {

// A program run as a child process: standard input is empty, standard output is read line by
// line under a deadline, standard error is collected. The one way tests start the tools.
class ChildProcess {
  public:
    // Starts argv[0] (a path) with `argv`.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess(); // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line without its newline; false when the output ended or the limit passed.
    bool ReadLine(std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(10));
    void Signal(int signalNumber);
    // Reads both outputs to their end and waits for the exit (all within `limit`; then the child
    // is killed), and returns the exit status, or -1 when it did not exit normally.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Standard output that ReadLine has not returned, and standard error, as read so far.
    const std::string& Output() const { return pendingOutput; }
    const std::string& Errors() const { return errors; }

  private:
    // Reads what either output has until something arrives or the deadline passes.
    void Pump(std::chrono::steady_clock::time_point deadline);

    int pid = -1;
    int output = -1;
    int errorOutput = -1;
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
                         std::chrono::milliseconds limit = std::chrono::seconds(30));

// The path of a tool built next to the running test executable.
std::string ToolPath(const char* name);

} // namespace orvdsc::test
