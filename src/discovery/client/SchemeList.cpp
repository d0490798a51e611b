/*
 * Answers whether a URL scheme is listed in the LIST SCHEME resource, reading the resource's bytes
 * where they lie. The list is split at each NUL during every call rather than once up front.
 */
#include "discovery/client/SchemeList.h"

#include "discovery/client/ContentStore.h"

#include <cstdint>

namespace orvdsc {
namespace {

std::optional<std::string_view> ListOf(const ContentStore& content) {
    uint32_t size = 0;
    // An absent resource becomes std::nullopt, which Allows treats as allowing every scheme,
    // unlike a present but empty list.
    const unsigned char* list = content.FindResourceData("list", "scheme", size);
    if (list == nullptr) {
        return std::nullopt;
    }
    return std::string_view(reinterpret_cast<const char*>(list), size);
}

} // namespace

SchemeList::SchemeList(const ContentStore& content) : entries(ListOf(content)) {}

SchemeList::SchemeList(std::optional<std::string_view> listEntries) : entries(listEntries) {}

bool SchemeList::Allows(std::string_view scheme) const {
    if (!entries) {
        return true;
    }
    std::string_view rest = *entries;
    while (!rest.empty()) {
        // For "http\0ftp" and "ftp": "http" fails, the prefix up to the NUL is dropped, find then
        // gives npos and substr(0, npos) is the whole "ftp", which matches.
        std::size_t end = rest.find('\0');
        if (rest.substr(0, end) == scheme) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return false;
}

} // namespace orvdsc
