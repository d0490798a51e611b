/*
 * Builds a linked attribute list from TXT strings, dropping or cutting entries at the limits, and
 * finds the path attribute in such a list.
 */
#include "discovery/sources/TxtAttributes.h"

#include <string>

#include "discovery/sources/ServiceRecord.h"
#include "discovery/sources/ServiceUrlCheck.h"
#include "text/Ascii.h"

namespace orvdsc {

AttrList TxtAttributes(const std::vector<std::string_view>& strings, const ServiceLimits& limits,
                       uint64_t& cut) {
    AttrListBuilder builder;
    std::size_t kept = 0;
    for (std::string_view text : strings) {
        // Without '=', find returns npos and substr(0, npos) takes the whole string as the name:
        // "paper" gives name "paper" and an empty value.
        std::size_t equals = text.find('=');
        std::string_view name = text.substr(0, equals);
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
        // Once `kept` reaches maxAttributes, each later string is dropped and counted: with a
        // bound of 2 and five valid strings, three are counted.
        if (name.empty() || name.size() > limits.maxAttrName ||
            name.find('\0') != std::string_view::npos || kept == limits.maxAttributes) {
            ++cut;
            continue;
        }
        std::string bounded = BoundedText(value, limits.maxAttrValue);
        // A shorter result means the value was cut; the entry is still kept, with the cut value.
        if (bounded.size() != value.size()) {
            ++cut;
        }
        // If an append fails, the partial list is freed and the caller gets nullptr rather than a
        // partial list.
        if (!AppendAttr(builder, std::string(name).c_str(), bounded.c_str())) {
            AttrListFree(builder.head);
            return nullptr;
        }
        ++kept;
    }
    return builder.head;
}

const char* TxtPath(AttrList attributes) {
    // Walks in list order, which is record order, so the first matching key wins.
    for (AttrNode* node = attributes; node != nullptr; node = node->next) {
        if (ascii::EqualNoCase(node->name, "path")) {
            return node->value;
        }
    }
    return nullptr;
}

} // namespace orvdsc
