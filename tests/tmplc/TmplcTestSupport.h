#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvdsc::test {

// Bytes written as hex pairs separated by spaces ("01 03 00"), for expected records.
std::string HexBytes(std::string_view hex);

// The first offset where two byte strings differ, or their common length when one is a prefix
// of the other, so a failed comparison names where a compiled template went wrong.
size_t FirstDifference(std::string_view a, std::string_view b);

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes bytes to the file name inside the directory and returns its path.
    std::filesystem::path WriteFile(const std::string& name, std::string_view bytes) const;
    // The names of the files in the directory, sorted.
    std::vector<std::string> FileNames() const;

  private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);

// What a run of the real orvdsc-tmplc binary did.
struct ToolResult {
    int exitStatus = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the orvdsc-tmplc binary of this build with args, its output collected in files of dir.
ToolResult RunTool(const std::vector<std::string>& args, const TempDir& dir);

// The platform's part (posix/ or win32/ToolProcess.cpp):
// A new, empty directory under the system's temporary directory; throws when none can be made.
std::filesystem::path MakeTempDirectory();
// Runs argv[0] with the arguments, standard input empty and standard output and error written
// to the two files. Returns the exit status, or -1 when the program did not exit normally or
// could not be started.
int RunProcess(const std::vector<std::string>& argv, const std::string& outPath,
               const std::string& errPath);

} // namespace orvdsc::test
