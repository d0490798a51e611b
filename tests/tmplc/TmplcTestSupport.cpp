/*
 * Shared helpers for the tmplc tests: hex byte strings, the first offset where two outputs differ,
 * a self-removing temporary directory, file reading, and running the tool binary as a child
 * process.
 */
#include "tmplc/TmplcTestSupport.h"

#include "support/ChildProcess.h"
#include "tools/tmplc/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace orvdsc::test {

std::string HexBytes(std::string_view hex) {
    std::string bytes;
    // Spaces are skipped and every other two characters make one byte, so "01 FF" gives 0x01 and
    // 0xFF.
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return bytes;
}

size_t FirstDifference(std::string_view a, std::string_view b) {
    // The four-iterator mismatch stops at the shorter input, so when one string is a prefix of the
    // other the result is the prefix's length.
    auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return static_cast<size_t>(mismatch.first - a.begin());
}

namespace {

// A new, empty directory under the system's temporary directory; throws when none can be made.
std::filesystem::path MakeTempDirectory() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    // If a random name already exists, create_directory returns false and another name is tried,
    // up to 100 times.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / ("tmplc-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            return candidate;
        }
    }
    throw std::runtime_error("no temporary directory could be made");
}

} // namespace

TempDir::TempDir() : path_(MakeTempDirectory()) {}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing; a directory that cannot be
    // removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::WriteFile(const std::string& name, std::string_view bytes) const {
    std::filesystem::path file = path_ / name;
    // Binary mode and trunc write the bytes unchanged over any earlier content; write errors are
    // not checked.
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::vector<std::string> TempDir::FileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted so tests can compare with a fixed list whatever order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::string bytes;
    std::string why;
    if (!tmplc::ReadFileBytes(path.string(), bytes, why)) {
        // A non-fatal failure: the test goes on with whatever bytes holds.
        ADD_FAILURE() << path << ": " << why;
    }
    return bytes;
}

ToolResult RunTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {ORVDSC_TMPLC_PATH};
    for (const std::string& arg : args) {
        argv.push_back(arg);
    }
    return RunProcess(argv);
}

} // namespace orvdsc::test
