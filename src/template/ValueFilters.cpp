#include "template/ValueFilters.h"

#include "text/Memory.h"

#include <cstring>

namespace orvdsc {

bool IsSpaceChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipSpace(const char* text) {
    while (IsSpaceChar(*text)) {
        ++text;
    }
    return text;
}

const char* SkipNonSpace(const char* text) {
    while (*text != '\0' && !IsSpaceChar(*text)) {
        ++text;
    }
    return text;
}

char* HtmlEscape(const char* text) {
    // Six bytes per input byte is the longest replacement ("&quot;"), reserved once.
    auto* escaped = static_cast<char*>(MemAlloc(6 * std::strlen(text) + 1));
    if (escaped == nullptr) {
        return nullptr;
    }
    char* out = escaped;
    for (const char* in = text; *in != '\0'; ++in) {
        const char* entity = nullptr;
        switch (*in) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            *out++ = *in;
            continue;
        }
        std::size_t entityLength = std::strlen(entity);
        std::memcpy(out, entity, entityLength);
        out += entityLength;
    }
    *out = '\0';
    return static_cast<char*>(ReallocOrFree(escaped, static_cast<std::size_t>(out - escaped) + 1));
}

} // namespace orvdsc
