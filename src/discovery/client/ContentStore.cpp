/*
 * Serves resource and string-table look-ups by a linear scan over the ProgramContent arrays it
 * refers to, without copying or changing them. The typed FindResourceData is the one byte look-up:
 * the text loaders and the private size_t overload used by the discovery lifecycle all go through
 * it. DiscoveryDefaults falls back to the shipping defaults when the content names none.
 */
#include "discovery/client/ContentStore.h"

#include "text/Ascii.h"

#include <cstring>

namespace orvdsc {

ContentStore::ContentStore(const ProgramContent& programContent) : content(programContent) {}

const unsigned char* ContentStore::FindResourceData(std::string_view type, std::string_view name,
                                                    uint32_t& size) const {
    // The first entry matching both type and name wins; a later duplicate is never reached.
    for (std::size_t i = 0; i < content.resourceCount; ++i) {
        const ResourceEntry& entry = content.resources[i];
        // The platform's resource look-up ignores the case of types and names; resource names
        // are ASCII, so an ASCII comparison is the whole rule.
        if (ascii::EqualNoCase(type, entry.type) && ascii::EqualNoCase(name, entry.name)) {
            size = entry.size;
            // An empty resource still exists; hand out a valid pointer for it.
            static const unsigned char empty = 0;
            return entry.data != nullptr ? entry.data : &empty;
        }
    }
    return nullptr;
}

std::optional<std::string> ContentStore::LoadStringAlloc(uint32_t id) const {
    for (std::size_t i = 0; i < content.stringCount; ++i) {
        const StringEntry& entry = content.strings[i];
        if (entry.id == id) {
            // An empty text counts as absent, the same nothing as a missing id.
            if (entry.text == nullptr || entry.text[0] == '\0') {
                return std::nullopt;
            }
            return std::string(entry.text);
        }
    }
    return std::nullopt;
}

std::optional<std::string> ContentStore::LoadResourceText(std::string_view type,
                                                          std::string_view name) const {
    uint32_t size = 0;
    const unsigned char* data = FindResourceData(type, name, size);
    if (data == nullptr) {
        return std::nullopt;
    }
    const char* text = reinterpret_cast<const char*>(data);
    // strnlen stops at size, so text without a closing NUL keeps exactly size bytes and an inner
    // NUL cuts it short; an empty resource gives an empty string, not nothing.
    return std::string(text, strnlen(text, size));
}

std::optional<std::string> ContentStore::LoadResourceTextA(std::string_view type,
                                                           std::string_view name) const {
    return LoadResourceText(type, name);
}

const void* ContentStore::FindResourceData(const char* type, const char* name,
                                           std::size_t& size) const {
    uint32_t found = 0;
    const unsigned char* data = FindResourceData(type, name, found);
    if (data != nullptr) {
        size = found;
    }
    return data;
}

const DiscoveryConfig& ContentStore::DiscoveryDefaults() const {
    return content.discovery != nullptr ? *content.discovery : ShippingDiscoveryDefaults();
}

} // namespace orvdsc
