#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orvdsc::tmplc {

// A file that appears at its path complete or not at all. The bytes go to a temporary file in
// the same directory, which Commit renames over the path; until then the path keeps whatever it
// held, and a writer destroyed without Commit removes its temporary file. Build systems rely on
// this: a failed compile must not leave a half-written or stale-looking output behind.
class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside path. False with the reason in why on failure.
    [[nodiscard]] bool Open(const std::string& path, std::string& why);
    // Appends bytes to the temporary file.
    [[nodiscard]] bool Write(std::span<const uint8_t> bytes, std::string& why);
    // Closes the temporary file and renames it to the path given to Open, with the permissions
    // of a newly created file (0666 less the umask).
    [[nodiscard]] bool Commit(std::string& why);

  private:
    void Discard();

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
};

} // namespace orvdsc::tmplc
