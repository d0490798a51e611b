#pragma once

#include "discovery/client/ProgramContent.h"
#include "discovery/engine/DiscoveryLifecycle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvdsc {

// Read-only access to a program's resources and string table. Types and names are matched
// without regard to ASCII case ("content"/"root" finds CONTENT/ROOT). Texts are UTF-8
// std::strings; an absent value is std::nullopt. Safe to use from any thread: nothing changes.
class ContentStore : public ResourceLookup, public StringTableLookup {
  public:
    explicit ContentStore(const ProgramContent& content);

    // The resource's bytes where they lie (valid for the life of the program) with their count
    // in `size`, or nullptr with `size` unchanged when there is no such resource.
    const unsigned char* FindResourceData(std::string_view type, std::string_view name,
                                          uint32_t& size) const;

    // The string-table entry `id`; nothing when it is absent or empty. The discovery lifecycle
    // reads strings 21 and 22 through it, too.
    [[nodiscard]] std::optional<std::string> LoadStringAlloc(uint32_t id) const override;

    // The resource as a text: a copy of its bytes (a NUL byte inside ends the text, as a
    // terminated copy would). Nothing when the resource is absent. LoadResourceText serves the
    // MIME types, LoadResourceTextA the "url" base texts; both are UTF-8 here.
    [[nodiscard]] std::optional<std::string> LoadResourceText(std::string_view type,
                                                              std::string_view name) const;
    [[nodiscard]] std::optional<std::string> LoadResourceTextA(std::string_view type,
                                                               std::string_view name) const;

    // The discovery defaults of this content (the shipping ones when it names none).
    const DiscoveryConfig& DiscoveryDefaults() const;

    const ProgramContent& Content() const { return content; }

  private:
    // FindResourceData as the discovery lifecycle reads LIST CLASS through it.
    const void* FindResourceData(const char* type, const char* name,
                                 std::size_t& size) const override;

    const ProgramContent& content;
};

} // namespace orvdsc
