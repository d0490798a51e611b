#include "template/Tag.h"

#include "template/TemplateRun.h"
#include "template/ValueFilters.h"
#include "text/Ascii.h"
#include "text/ByteSink.h"
#include "text/Memory.h"
#include "text/Status.h"
#include "text/StringUtil.h"
#include "text/Unsigned32.h"

#include <cstdint>
#include <cstring>

namespace orvdsc {

namespace {

using Encoder = char* (*)(const char*);
using ChangeTest = bool (*)(const char*);

char* EncodeUri(const char* text) {
    return UrlEncode(text);
}
char* DecodeUri(const char* text) {
    return UrlDecode(text, false);
}
char* DecodeUriPlus(const char* text) {
    return UrlDecode(text, true);
}

bool EncodeUriChanges(const char* text) {
    constexpr char ALNUM[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return text[std::strspn(text, ALNUM)] != '\0';
}
bool DecodeUriChanges(const char* text) {
    return std::strchr(text, '%') != nullptr;
}
bool DecodeUriPlusChanges(const char* text) {
    return std::strpbrk(text, "%+") != nullptr;
}

// An encoding and the test whether it would change a text at all: a text that it leaves as it
// is needs no copy.
struct Keyword {
    const char* word;
    Encoder encode;
    ChangeTest changes;
};

// Tried in this order; a token names the first keyword it is a prefix of, so "u" is "uri" and
// "un" is "unuri", and only the whole "unuri+" selects plus-as-space.
const Keyword KEYWORDS[] = {
    {"html", HtmlEscape, HtmlEscapeChanges},
    {"uri", EncodeUri, EncodeUriChanges},
    {"unuri", DecodeUri, DecodeUriChanges},
    {"unuri+", DecodeUriPlus, DecodeUriPlusChanges},
};

const Keyword* FindKeyword(const char* token, std::size_t tokenLength) {
    for (const Keyword& keyword : KEYWORDS) {
        if (tokenLength <= std::strlen(keyword.word) &&
            std::strncmp(token, keyword.word, tokenLength) == 0) {
            return &keyword;
        }
    }
    return nullptr;
}

} // namespace

int Tag::WriteValue(const char* value) {
    // At most one copy of the value exists at a time, and only when a filter changes it.
    CString copy;
    const char* text = value;
    if (const char* quote = Arg("quote")) {
        for (const char* token = SkipSpace(quote); *token != '\0';) {
            const char* tokenEnd = SkipNonSpace(token);
            const Keyword* keyword = FindKeyword(token, static_cast<std::size_t>(tokenEnd - token));
            if (keyword == nullptr) {
                return ST_BAD_ARG;
            }
            token = SkipSpace(tokenEnd);
            if (!keyword->changes(text)) {
                continue;
            }
            char* encoded = keyword->encode(text);
            if (encoded == nullptr) {
                return ST_NO_MEMORY;
            }
            copy.reset(encoded);
            text = encoded;
        }
    }
    if (Arg("trim-rear") != nullptr) {
        if (copy.get() != text) {
            copy.reset(DupString(text));
            if (!copy) {
                return ST_NO_MEMORY;
            }
            text = copy.get();
        }
        char* end = copy.get() + std::strlen(copy.get());
        while (end > copy.get() && ascii::IsSpace(end[-1])) {
            *--end = '\0';
        }
    }
    if (Arg("trim-front") != nullptr) {
        text = SkipSpace(text);
    }
    std::size_t count = std::strlen(text);
    if (const char* trunc = Arg("trunc")) {
        const uint32_t limit = ReadUnsigned32(trunc);
        if (count > limit) {
            count = limit;
        }
    }
    return owner.sink->Write(static_cast<uint32_t>(count), text);
}

} // namespace orvdsc
