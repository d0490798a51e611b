#pragma once

#include "support/ChildProcess.h"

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
using ToolResult = ProcessResult;

// Runs the orvdsc-tmplc binary of this build with args to its end, standard input empty.
ToolResult RunTool(const std::vector<std::string>& args);

} // namespace orvdsc::test
