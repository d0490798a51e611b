#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvdsc::test {

// What the table of ResourceHelpersTest asks of one backend of the resource helpers, in UTF-8:
// the string-table look-up, a resource's bytes, and the resource read as a text by
// LoadResourceText and LoadResourceTextA. Absent entries are nothing.
class LookupBackend {
  public:
    virtual ~LookupBackend() = default;
    virtual const char* Name() const = 0;
    virtual std::optional<std::string> String(uint32_t id) const = 0;
    virtual std::optional<std::string> Bytes(const char* type, const char* name) const = 0;
    virtual std::optional<std::string> Text(const char* type, const char* name) const = 0;
    virtual std::optional<std::string> TextA(const char* type, const char* name) const = 0;
};

} // namespace orvdsc::test
