#pragma once

#include <cstdint>

#include "text/AttrList.h"

namespace orvdsc {

// What a device needs to know of a received query.
struct QueryInfo {
    AttrListPtr fields;    // the query's fields, decoded
    uint16_t responsePort; // where the client wants its answers
};

// Judges a datagram of `length` bytes in `buffer` (which has one spare byte for a NUL) as a
// query: magic "ORVQ", fields that parse, a first "_dp_vers" of exactly "1", and a
// "_resp_port", when present, of 1 to 65535 in plain decimal. Answers go to that port or to
// `defaultResponsePort`. Returns false for anything else.
[[nodiscard]] bool CheckQuery(char* buffer, uint32_t length, uint16_t defaultResponsePort,
                              QueryInfo& info);

} // namespace orvdsc
