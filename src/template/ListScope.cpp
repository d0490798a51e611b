/*
 * Serves a name/value list to templates under a prefix. Substitute, Loop and Test each check the
 * tag's name with MatchName, answer TAG_PASS for names they do not own and then dispatch on the
 * rest of the name. The subject comes from the argument "name" or from current, which Loop sets
 * for each node and restores afterwards. Every value is found through the virtual Lookup, and
 * tests read a missing value as empty text.
 */
#include "template/ListScope.h"

#include "template/GlobMatch.h"
#include "template/Tag.h"
#include "template/TagResult.h"
#include "text/Status.h"
#include "text/StringUtil.h"
#include "text/Unsigned32.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orvdsc {

namespace {

// Compares by the first character of the "is" argument; ST_BAD_ARG for any other operator.
template <class T> int Compare(const char* op, T left, T right) {
    // Only the first character counts, so "<=" compares as "<"; an empty "is" reaches the default.
    switch (op[0]) {
    case '<':
        return BoolResult(left < right);
    case '=':
        return BoolResult(left == right);
    case '>':
        return BoolResult(left > right);
    default:
        return ST_BAD_ARG;
    }
}

// strtol in `base`, saturated to the signed 32-bit range in which numbers are compared.
int32_t ToInt32(const char* text, int base) {
    // strtol stops at the first character that is not a digit of the base, so "12abc" reads as 12
    // and a text without digits reads as 0.
    long value = std::strtol(text, nullptr, base);
    // Where long is 64 bits, "5000000000" saturates to INT32_MAX instead of wrapping.
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

} // namespace

ListScope::ListScope(AttrList attributes, const char* namePrefix)
    : PrefixScope(namePrefix), list(attributes) {}

const AttrNode* ListScope::Lookup(const char* name) {
    return AttrListFind(list, name);
}

const char* ListScope::Subject(Tag& tag) const {
    const char* name = tag.Arg("name");
    return name != nullptr ? name : current;
}

const char* ListScope::SubjectValue(Tag& tag) {
    const char* name = Subject(tag);
    const AttrNode* node = name != nullptr ? Lookup(name) : nullptr;
    return node != nullptr && node->value != nullptr ? node->value : "";
}

int ListScope::Substitute(Tag& tag) {
    const char* rest = MatchName(tag);
    if (rest == nullptr) {
        return TAG_PASS;
    }
    // A present value wins over "default" even when it is empty; only a missing node or a NULL
    // value falls back.
    if (std::strcmp(rest, "val") == 0) {
        const char* name = Subject(tag);
        const AttrNode* node = name != nullptr ? Lookup(name) : nullptr;
        if (node != nullptr && node->value != nullptr) {
            return tag.WriteValue(node->value);
        }
        if (const char* fallback = tag.Arg("default")) {
            return tag.WriteValue(fallback);
        }
        return ST_NOT_FOUND;
    }
    if (std::strcmp(rest, "current") == 0) {
        return current != nullptr ? tag.WriteValue(current) : ST_BAD_ARG;
    }
    return ST_BAD_ARG;
}

int ListScope::Loop(Tag& tag) {
    const char* rest = MatchName(tag);
    if (rest == nullptr) {
        return TAG_PASS;
    }
    if (std::strcmp(rest, "for-each") != 0) {
        return ST_BAD_ARG;
    }
    // Loops of the same scope may nest; each gives the outer loop its item back.
    const char* outer = current;
    // The loop stops at the first non-OK result of RunBody and returns it; an empty list returns
    // ST_OK without running the body.
    int status = ST_OK;
    for (const AttrNode* node = list; node != nullptr && status == ST_OK; node = node->next) {
        current = node->name;
        status = tag.RunBody();
    }
    current = outer;
    return status;
}

int ListScope::Test(Tag& tag) {
    const char* rest = MatchName(tag);
    if (rest == nullptr) {
        return TAG_PASS;
    }
    if (std::strcmp(rest, "exists") == 0) {
        const char* name = Subject(tag);
        const AttrNode* node = name != nullptr ? Lookup(name) : nullptr;
        // A node with a NULL value counts as absent here, while empty and blank see it as "".
        return BoolResult(node != nullptr && node->value != nullptr);
    }
    // A missing attribute is tested as the empty text, never as an error.
    const char* value = SubjectValue(tag);
    if (std::strcmp(rest, "empty") == 0) {
        return BoolResult(*value == '\0');
    }
    if (std::strcmp(rest, "blank") == 0) {
        return BoolResult(IsBlank(value));
    }
    if (std::strcmp(rest, "length") == 0) {
        return TestLength(tag, value);
    }
    if (std::strcmp(rest, "number") == 0) {
        return TestNumber(tag, value);
    }
    if (std::strcmp(rest, "match") == 0) {
        const char* pattern = tag.Arg("pattern");
        if (pattern == nullptr) {
            return ST_BAD_ARG;
        }
        bool negate = tag.Arg("not") != nullptr;
        // Comparing with negate is an exclusive or: with "not" present, a match gives TAG_FALSE
        // and a mismatch gives TAG_TRUE.
        return BoolResult(GlobMatch(pattern, value, TAG_GLOB_DEPTH) != negate);
    }
    return ST_BAD_ARG;
}

int ListScope::TestLength(Tag& tag, const char* value) {
    const char* len = tag.Arg("len");
    const char* op = tag.Arg("is");
    if (len == nullptr || op == nullptr) {
        return ST_BAD_ARG;
    }
    const uint64_t wanted = ReadUnsigned32(len);
    // strlen and the wanted length compare as 64-bit unsigned values, so "abc" with len=3 and
    // is="=" gives TAG_TRUE.
    return Compare<uint64_t>(op, std::strlen(value), wanted);
}

int ListScope::TestNumber(Tag& tag, const char* value) {
    const char* baseText = tag.Arg("base");
    const char* wantedText = tag.Arg("value");
    const char* op = tag.Arg("is");
    if (wantedText == nullptr || op == nullptr) {
        return ST_BAD_ARG;
    }
    // strtol takes bases 2 to 36 and 0 (automatic); any other base converts every text to 0.
    long base = baseText != nullptr ? std::strtol(baseText, nullptr, 10) : 0;
    if (base != 0 && (base < 2 || base > 36)) {
        // Both sides would convert to 0, so "=" is true and "<" and ">" are false.
        return Compare<int32_t>(op, 0, 0);
    }
    int numberBase = static_cast<int>(base);
    // With base=16, the value "ff" against value="100" and is="<" compares 255 < 256 and gives
    // TAG_TRUE.
    return Compare<int32_t>(op, ToInt32(value, numberBase), ToInt32(wantedText, numberBase));
}

} // namespace orvdsc
