#pragma once

#include "template/TagHandler.h"

#include <cstdint>

namespace orvdsc {

// A scope that owns the names "<prefix>-<rest>". It answers nothing itself; derived scopes
// use MatchName to recognise their names.
class PrefixScope : public TagHandler {
  public:
    // `prefix` must outlive the scope; it is not copied.
    explicit PrefixScope(const char* prefix);

    // The rest of the tag's name behind "<prefix>-" when that rest is not empty, else NULL:
    // with the prefix "attr", "attr-val" gives "val"; "attr-", "attr" and "attrs-val" give NULL.
    const char* MatchName(const Tag& tag) const;

  protected:
    const char* prefix;
    uint32_t prefixLength;
};

} // namespace orvdsc
