#include "template/GlobMatch.h"

namespace orvdsc {

namespace {

enum class ElementMatch { Yes, No, Never };

// Passes over one class member starting at `p` (inside the brackets, not at the closing ']').
// Sets `lo`/`hi` to the member's range (equal for a single character, as signed bytes) and
// returns the position behind it, or NULL when the pattern ends inside the member.
const char* ClassMember(const char* p, signed char& lo, signed char& hi) {
    if (*p == '\\') {
        if (p[1] == '\0') {
            return nullptr;
        }
        lo = hi = static_cast<signed char>(p[1]);
        return p + 2;
    }
    lo = hi = static_cast<signed char>(*p);
    if (p[1] == '-' && p[2] != '\0') {
        auto other = static_cast<signed char>(p[2]);
        if (other < lo) {
            lo = other;
        } else {
            hi = other;
        }
        return p + 3;
    }
    return p + 1;
}

// Matches one class ("[" at `p`) against `c`; `next` receives the position behind its ']'.
// A class that is empty or that the end of the pattern cuts off never matches.
ElementMatch MatchClass(const char* p, char c, const char*& next) {
    ++p;
    if (*p == ']') {
        return ElementMatch::Never;
    }
    auto wanted = static_cast<signed char>(c);
    bool found = false;
    while (*p != ']') {
        if (*p == '\0') {
            return ElementMatch::Never;
        }
        signed char lo = 0;
        signed char hi = 0;
        p = ClassMember(p, lo, hi);
        if (p == nullptr) {
            return ElementMatch::Never;
        }
        found = found || (wanted >= lo && wanted <= hi);
    }
    next = p + 1;
    return found ? ElementMatch::Yes : ElementMatch::No;
}

// Matches the one-character element at `p` (not a '*') against `c`, which is not the NUL.
ElementMatch MatchElement(const char* p, char c, const char*& next) {
    switch (*p) {
    case '?':
        next = p + 1;
        return ElementMatch::Yes;
    case '[':
        return MatchClass(p, c, next);
    case '\\':
        if (p[1] == '\0') {
            return ElementMatch::Never;
        }
        next = p + 2;
        return p[1] == c ? ElementMatch::Yes : ElementMatch::No;
    default:
        next = p + 1;
        return *p == c ? ElementMatch::Yes : ElementMatch::No;
    }
}

bool OnlyStars(const char* p) {
    while (*p == '*') {
        ++p;
    }
    return *p == '\0';
}

} // namespace

// Every element but '*' takes exactly one character, so retrying only from the latest run of
// '*' (one character further each time) finds a match whenever one exists; this gives the
// results of trying every position of every run recursively without its exponential time.
bool GlobMatch(const char* pattern, const char* text, int depth) {
    if (depth <= 0) {
        return false;
    }
    const char* p = pattern;
    const char* t = text;
    const char* retryPattern = nullptr;
    const char* retryText = nullptr;
    int runs = 0;
    int retryRuns = 0;
    for (;;) {
        if (*p == '*') {
            while (*p == '*') {
                ++p;
            }
            if (++runs >= depth) {
                // This run has no depth left to try positions: it takes the whole rest, and the
                // rest of the pattern must then match the empty text.
                return OnlyStars(p);
            }
            retryPattern = p;
            retryText = t;
            retryRuns = runs;
            continue;
        }
        if (*p == '\0' && *t == '\0') {
            return true;
        }
        if (*p != '\0' && *t != '\0') {
            const char* next = nullptr;
            ElementMatch match = MatchElement(p, *t, next);
            if (match == ElementMatch::Yes) {
                p = next;
                ++t;
                continue;
            }
            if (match == ElementMatch::Never) {
                return false;
            }
        }
        if (retryPattern == nullptr || *retryText == '\0') {
            return false;
        }
        p = retryPattern;
        t = ++retryText;
        runs = retryRuns;
    }
}

} // namespace orvdsc
