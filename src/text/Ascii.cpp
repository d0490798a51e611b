/*
 * Case-insensitive comparisons of byte ranges rest on one routine: CompareNoCase walks the shared
 * prefix through ToLower, EqualNoCase checks lengths first, and StartsWithNoCase compares only the
 * text's first prefix-length bytes.
 */
#include "text/Ascii.h"

namespace orvdsc::ascii {

int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        int x = static_cast<unsigned char>(ToLower(a[i]));
        int y = static_cast<unsigned char>(ToLower(b[i]));
        if (x != y) {
            return x - y;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // Unequal sizes are settled here without scanning any byte.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace orvdsc::ascii
