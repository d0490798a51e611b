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

} // namespace

char* HtmlEscape(const char* text) {
    // Measured first and allocated once at the exact size.
    std::size_t length = 0;
    for (const char* in = text; *in != '\0'; ++in) {
        const char* entity = EntityFor(*in);
        length += entity != nullptr ? std::strlen(entity) : 1;
    }
    auto* escaped = static_cast<char*>(MemAlloc(length + 1));
    if (escaped == nullptr) {
        return nullptr;
    }
    char* out = escaped;
    for (const char* in = text; *in != '\0'; ++in) {
        const char* entity = EntityFor(*in);
        if (entity == nullptr) {
            *out++ = *in;
            continue;
        }
        std::size_t entityLength = std::strlen(entity);
        std::memcpy(out, entity, entityLength);
        out += entityLength;
    }
    *out = '\0';
    return escaped;
}

bool HtmlEscapeChanges(const char* text) {
    return std::strpbrk(text, "&<>\"") != nullptr;
}

} // namespace orvdsc
