#pragma once

#include <string>

namespace orvdsc::tmplc {

// The template compiler's file operations that differ between platforms. Every file is opened
// in binary mode, so the bytes on disk are exactly the bytes written or read on every platform
// (a text-mode write on Windows would turn each line feed of a compiled template into CR LF).

// Opens `path` for reading; a descriptor, or -1 with errno set.
[[nodiscard]] int OpenForReading(const std::string& path);

// Creates a new file beside `path`, under a name that no file had, open for writing and with
// the permissions that a newly created file gets there; its name goes to `tempPath`. Returns
// the descriptor, or -1 with the reason in `why`.
[[nodiscard]] int CreateFileBeside(const std::string& path, std::string& tempPath,
                                   std::string& why);

// Renames `from` to `to` in one step, replacing the file that `to` names if there is one.
// False with the reason in `why`.
[[nodiscard]] bool RenameReplacing(const std::string& from, const std::string& to,
                                   std::string& why);

// Removes a file; a failure is ignored (what it cleans up is already unused).
void RemoveFile(const std::string& path);

// Makes standard output and error binary, so that listings and messages are the same bytes on
// every platform.
void UseBinaryStandardStreams();

} // namespace orvdsc::tmplc
