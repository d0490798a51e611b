#pragma once

#include <memory>

namespace orvdsc {

// One name/value pair; name and value are owned NUL-terminated byte strings (MemAlloc).
struct AttrNode {
    char* name;
    char* value;
    AttrNode* next;
};

// A list is a pointer to its first node; the empty list is NULL. Any node serves as the head of
// the list of itself and its successors. Order is the order of the text; look-ups take the
// first match, compared byte for byte and case-sensitively.
using AttrList = AttrNode*;

struct AttrListBuilder {
    AttrNode* head = nullptr;
    AttrNode* tail = nullptr;
};

// Parses "name=value&name=value" (names and values percent-decoded, '+' as space). The text is
// split in place (NULs written over '=' and '&'); the caller keeps it. Returns the new list, or
// NULL when the text is NULL, empty or malformed, or memory ran out: all or nothing.
AttrList ParseQueryString(char* text);

// Links `node` behind the builder's tail (node->next becomes NULL).
void AttrListAppend(AttrListBuilder& builder, AttrNode* node);

// The first node from `list` on whose name equals `name`, or NULL.
AttrNode* AttrListFind(AttrList list, const char* name);

// The value of that first node, or NULL.
const char* AttrListValue(AttrList list, const char* name);

// Same names and values in the same order; two empty lists are equal.
bool AttrListEqual(AttrList a, AttrList b);

// Releases every node with its name and value; NULL does nothing.
void AttrListFree(AttrList list);

// Percent-encodes every byte that is not an ASCII letter or digit as "%XX" (upper case).
// Returns a new string, or NULL when memory ran out.
char* UrlEncode(const char* text);

// Undoes percent escapes ('+' becomes a space when plusAsSpace is set). A decoded NUL ends the
// result. Returns a new string, or NULL when memory ran out.
char* UrlDecode(const char* text, bool plusAsSpace);

struct AttrListDeleter {
    void operator()(AttrNode* list) const noexcept { AttrListFree(list); }
};

// Single owner of a list; release() hands it on, as the engine's "take over" operations do.
using AttrListPtr = std::unique_ptr<AttrNode, AttrListDeleter>;

} // namespace orvdsc
