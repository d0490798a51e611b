/*
 * Small string helpers over MemAlloc and ByteSink. JoinStrings measures its arguments in one pass
 * over the variadic list and copies them in a second into a block of the exact size; DupString
 * reuses it with a single argument. WriteString sends a string to a sink in one Write.
 */
#include "text/StringUtil.h"

#include "text/Ascii.h"
#include "text/ByteSink.h"
#include "text/Memory.h"

#include <cstdarg>
#include <cstring>

namespace orvdsc {

char* JoinStrings(const char* first, ...) {
    std::size_t total = 0;
    va_list args;
    va_start(args, first);
    for (const char* part = first; part != nullptr; part = va_arg(args, const char*)) {
        total += std::strlen(part);
    }
    va_end(args);

    auto* joined = static_cast<char*>(MemAlloc(total + 1));
    if (joined == nullptr) {
        return nullptr;
    }
    char* end = joined;
    // The first pass consumed the argument list, so it is started again for the copy.
    va_start(args, first);
    for (const char* part = first; part != nullptr; part = va_arg(args, const char*)) {
        std::size_t length = std::strlen(part);
        std::memcpy(end, part, length);
        end += length;
    }
    va_end(args);
    *end = '\0';
    return joined;
}

char* DupString(const char* text) {
    return JoinStrings(text, nullptr);
}

bool EndsWithSlash(const char* text) {
    std::size_t length = std::strlen(text);
    // The length test keeps the empty string from reading before its start.
    return length > 0 && text[length - 1] == '/';
}

bool IsBlank(const char* text) {
    for (; *text != '\0'; ++text) {
        if (!ascii::IsSpace(*text)) {
            return false;
        }
    }
    return true;
}

int WriteString(ByteSink& sink, const char* text) {
    return sink.Write(static_cast<uint32_t>(std::strlen(text)), text);
}

} // namespace orvdsc
