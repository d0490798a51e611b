#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace orvdsc {

// The program's resources as the engine reads them. Types and names are ASCII and compared
// without regard to case ("list"/"class" finds LIST/CLASS).
class ResourceLookup {
  public:
    virtual ~ResourceLookup() = default;
    // The bytes of the resource and their count in `size`, or NULL when there is none. The
    // bytes stay valid and unchanged for the life of the process.
    virtual const void* FindResourceData(const char* type, const char* name,
                                         std::size_t& size) const = 0;
};

// The program's string table: the UTF-8 text of an id, or nothing when the entry is absent.
class StringTableLookup {
  public:
    virtual ~StringTableLookup() = default;
    [[nodiscard]] virtual std::optional<std::string> LoadStringAlloc(unsigned id) const = 0;
};

} // namespace orvdsc
