#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace orvdsc::test {

// A tool run as a child process with its standard output read line by line under a deadline.
class ChildProcess {
  public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess(); // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line without its newline; false when the output ended or the limit passed.
    bool ReadLine(std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(10));
    void Signal(int signalNumber);
    // Waits for the end (at most `limit`) and returns the exit status, or -1.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(10));

  private:
    int pid = -1;
    int output = -1;
    std::string pending;
    bool ended = false;
};

// The path of a tool built next to the running test executable.
std::string ToolPath(const char* name);

} // namespace orvdsc::test
