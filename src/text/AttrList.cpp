/*
 * Builds, searches, compares and frees singly linked name/value lists whose nodes and strings come
 * from MemAlloc. ParseQueryString splits the caller's text in place, decodes each pair through
 * MakeNode and links it with AttrListAppend through a builder that tracks head and tail; any
 * failure frees the partial list, so NULL comes back and nothing is kept. Look-ups and equality
 * compare with SameString, under which a NULL name or value matches only NULL.
 */
#include "text/AttrList.h"

#include "text/Memory.h"

#include <cstring>

namespace orvdsc {

namespace {

// Decodes one name and one value into a new node; NULL when memory ran out (nothing leaks).
AttrNode* MakeNode(const char* rawName, const char* rawValue) {
    CString name(UrlDecode(rawName, true));
    if (!name) {
        return nullptr;
    }
    // When decoding the value fails, returning destroys `name` and frees its string.
    CString value(UrlDecode(rawValue, true));
    if (!value) {
        return nullptr;
    }
    auto* node = static_cast<AttrNode*>(MemAlloc(sizeof(AttrNode)));
    if (node == nullptr) {
        return nullptr;
    }
    // Ownership moves into the node only once all three allocations have succeeded.
    node->name = name.release();
    node->value = value.release();
    node->next = nullptr;
    return node;
}

// Equal strings, where NULL equals only NULL.
bool SameString(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return std::strcmp(a, b) == 0;
}

} // namespace

AttrList ParseQueryString(char* text) {
    if (text == nullptr || *text == '\0') {
        return nullptr;
    }
    AttrListBuilder builder;
    char* position = text;
    while (position != nullptr && *position != '\0') {
        // The '=' is searched in the whole rest, so an '&' before it belongs to the name.
        char* equals = std::strchr(position, '=');
        // A pair without '=' makes the whole text malformed: for "a=1&b" the node for "a" is freed
        // and NULL is returned.
        if (equals == nullptr) {
            AttrListFree(builder.head);
            return nullptr;
        }
        *equals = '\0';
        char* value = equals + 1;
        char* next = std::strchr(value, '&');
        if (next != nullptr) {
            *next++ = '\0';
        }
        AttrNode* node = MakeNode(position, value);
        if (node == nullptr) {
            AttrListFree(builder.head);
            return nullptr;
        }
        AttrListAppend(builder, node);
        position = next;
    }
    return builder.head;
}

void AttrListAppend(AttrListBuilder& builder, AttrNode* node) {
    node->next = nullptr;
    if (builder.tail == nullptr) {
        builder.head = node;
    } else {
        builder.tail->next = node;
    }
    builder.tail = node;
}

AttrNode* AttrListFind(AttrList list, const char* name) {
    for (AttrNode* node = list; node != nullptr; node = node->next) {
        if (SameString(node->name, name)) {
            return node;
        }
    }
    return nullptr;
}

const char* AttrListValue(AttrList list, const char* name) {
    const AttrNode* node = AttrListFind(list, name);
    return node != nullptr ? node->value : nullptr;
}

bool AttrListEqual(AttrList a, AttrList b) {
    // Both lists advance together; a shorter `b` shows up as NULL inside the loop, a longer one as
    // non-NULL after it.
    for (; a != nullptr; a = a->next, b = b->next) {
        if (b == nullptr || !SameString(a->name, b->name) || !SameString(a->value, b->value)) {
            return false;
        }
    }
    return b == nullptr;
}

void AttrListFree(AttrList list) {
    while (list != nullptr) {
        // The successor is read before the node holding its link is released.
        AttrNode* next = list->next;
        MemFree(list->name);
        MemFree(list->value);
        MemFree(list);
        list = next;
    }
}

} // namespace orvdsc
