#pragma once

#include <string>

namespace orvdsc::tmplc {

// Reads the whole file at path into bytes. Returns false with a readable reason (the system's
// error text) in why when the file cannot be opened or read; bytes is then unchanged.
[[nodiscard]] bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& why);

} // namespace orvdsc::tmplc
