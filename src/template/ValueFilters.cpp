#include "template/ValueFilters.h"

#include "text/Ascii.h"
#include "text/Memory.h"

#include <cstring>

namespace orvdsc {

const char* SkipSpace(const char* text) {
    while (ascii::IsSpace(*text)) {
        ++text;
    }
    return text;
}

const char* SkipNonSpace(const char* text) {
    while (*text != '\0' && !ascii::IsSpace(*text)) {
        ++text;
    }
    return text;
}

namespace {

// The entity that stands for `c` in HTML text, or NULL when `c` stays as it is.
const char* EntityFor(char c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    default:
        return nullptr;
    }
}

// Writes the escaping of `text` to `out` (room for six bytes per byte) and returns its end.
char* EscapeInto(const char* text, char* out) {
    for (const char* in = text; *in != '\0'; ++in) {
        const char* entity = EntityFor(*in);
        if (entity == nullptr) {
            *out++ = *in;
            continue;
        }
        const std::size_t entityLength = std::strlen(entity);
        std::memcpy(out, entity, entityLength);
        out += entityLength;
    }
    return out;
}

} // namespace

char* HtmlEscape(const char* text) {
    // Allocated once at the exact size: built on the stack when short, measured first when
    // not.
    constexpr std::size_t LOCAL_RESULT = 512;
    std::size_t length = 0;
    char local[LOCAL_RESULT];
    const char* source = local;
    if (6 * std::strlen(text) < LOCAL_RESULT) {
        length = static_cast<std::size_t>(EscapeInto(text, local) - local);
    } else {
        for (const char* in = text; *in != '\0'; ++in) {
            const char* entity = EntityFor(*in);
            length += entity != nullptr ? std::strlen(entity) : 1;
        }
        source = nullptr;
    }
    auto* escaped = static_cast<char*>(MemAlloc(length + 1));
    if (escaped == nullptr) {
        return nullptr;
    }
    if (source != nullptr) {
        std::memcpy(escaped, source, length);
    } else {
        EscapeInto(text, escaped);
    }
    escaped[length] = '\0';
    return escaped;
}

bool HtmlEscapeChanges(const char* text) {
    return std::strpbrk(text, "&<>\"") != nullptr;
}

} // namespace orvdsc
