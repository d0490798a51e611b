#pragma once

// A direct, recursive statement of the wildcard rules, kept apart from the matcher under test:
// every run of '*' tries each position one level deeper. It takes exponential time on some
// inputs, so it only serves as the oracle for short patterns and texts.
namespace orvdsc::test {

// Matches one class starting behind its '['; returns the position behind its ']' when `c` is a
// member, NULL when it is not or the class is empty or cut off.
inline const char* ReferenceClass(const char* p, char c) {
    if (*p == ']') {
        return nullptr;
    }
    bool member = false;
    for (;;) {
        if (*p == '\0') {
            return nullptr;
        }
        if (*p == ']') {
            return member ? p + 1 : nullptr;
        }
        if (*p == '\\') {
            if (p[1] == '\0') {
                return nullptr;
            }
            member = member || p[1] == c;
            p += 2;
        } else if (p[1] == '-' && p[2] != '\0') {
            signed char a = static_cast<signed char>(p[0]);
            signed char b = static_cast<signed char>(p[2]);
            signed char x = static_cast<signed char>(c);
            member = member || (a <= b ? (x >= a && x <= b) : (x >= b && x <= a));
            p += 3;
        } else {
            member = member || *p == c;
            p += 1;
        }
    }
}

inline bool ReferenceGlob(const char* p, const char* t, int depth) {
    if (depth == 0) {
        return false;
    }
    for (;;) {
        switch (*p) {
        case '\0':
            return *t == '\0';
        case '?':
            if (*t == '\0') {
                return false;
            }
            ++p;
            ++t;
            break;
        case '*':
            while (*p == '*') {
                ++p;
            }
            if (*t != '\0') {
                for (const char* from = t; *from != '\0'; ++from) {
                    if (ReferenceGlob(p, from, depth - 1)) {
                        return true;
                    }
                }
                while (*t != '\0') {
                    ++t;
                }
            }
            break;
        case '[':
            if (*t == '\0') {
                return false;
            }
            p = ReferenceClass(p + 1, *t);
            if (p == nullptr) {
                return false;
            }
            ++t;
            break;
        case '\\':
            if (p[1] == '\0' || p[1] != *t) {
                return false;
            }
            p += 2;
            ++t;
            break;
        default:
            if (*p != *t) {
                return false;
            }
            ++p;
            ++t;
        }
    }
}

} // namespace orvdsc::test
