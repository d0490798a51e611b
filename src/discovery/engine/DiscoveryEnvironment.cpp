/*
 * Fills the working configuration from the program's own data: the class list comes from a
 * resource of NUL-ended names, and the query interval and expiry come from string-table entries.
 * Only the array of pointers is allocated and given to the holder; the names themselves stay in
 * the resource bytes.
 */
#include "discovery/engine/DiscoveryEnvironment.h"

#include <cstddef>
#include <optional>
#include <string>

#include "text/Unsigned32.h"

namespace orvdsc {

bool LoadClassList(const ResourceLookup* resources, DiscoveryConfig& config,
                   ClassListHolder& holder) {
    // Any earlier list is released first, even when no new one is found.
    holder.reset();
    std::size_t size = 0;
    const void* found =
        resources != nullptr ? resources->FindResourceData("list", "class", size) : nullptr;
    if (found == nullptr || size == 0) {
        return true;
    }
    const char* data = static_cast<const char*>(found);
    // A last byte that is not NUL would let the final name run past the data.
    if (data[size - 1] != '\0') {
        return false;
    }
    std::size_t count = 0;
    // Each NUL ends one name. For example, "a\0bc\0" counts 2 names and gets an array of 3, with
    // NULL last.
    for (std::size_t i = 0; i < size; ++i) {
        count += data[i] == '\0' ? 1 : 0;
    }
    auto* names = static_cast<const char**>(MemAlloc((count + 1) * sizeof(const char*)));
    if (names == nullptr) {
        return false;
    }
    std::size_t filled = 0;
    // The first name starts at byte 0 unless that byte is a NUL, and the final NUL starts no name.
    if (data[0] != '\0') {
        names[filled++] = data;
    }
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (data[i] == '\0') {
            names[filled++] = data + i + 1;
        }
    }
    names[filled] = nullptr;
    holder.reset(names);
    config.classes = names;
    return true;
}

void ApplyStringOverrides(const StringTableLookup* strings, DiscoveryConfig& config) {
    if (strings == nullptr) {
        return;
    }
    struct Override {
        unsigned id;
        uint32_t* field;
    } overrides[] = {{STRING_QUERY_INTERVAL, &config.queryInterval},
                     {STRING_EXPIRY_SECONDS, &config.expirySeconds}};
    for (const Override& entry : overrides) {
        std::optional<std::string> text = strings->LoadStringAlloc(entry.id);
        // An absent or empty entry leaves the default as it was.
        if (text && !text->empty()) {
            // Read as the settings of the window are read.
            *entry.field = ReadUnsigned32(text->c_str());
        }
    }
}

} // namespace orvdsc
