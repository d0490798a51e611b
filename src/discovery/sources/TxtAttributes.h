#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "discovery/sources/ServiceLimits.h"
#include "text/AttrList.h"

namespace orvdsc {

// The attributes of a DNS-SD service from the strings of its TXT record, in record order: "key"
// and "key=" give an empty value, "key=value" the bytes after the first '='. The bytes are kept
// as they came (markup and all): a renderer escapes them. A string with an empty name, a name
// over the bound or a NUL in its name is dropped; a value is cut at a NUL and at the bound;
// strings beyond the count bound are dropped. Each drop or cut adds one to `cut`. Returns NULL
// for no attributes and when memory ran out.
AttrList TxtAttributes(const std::vector<std::string_view>& strings, const ServiceLimits& limits,
                       uint64_t& cut);

// The value of the first attribute whose name is "path" in any case of ASCII letters (TXT keys
// are case-insensitive), or NULL.
const char* TxtPath(AttrList attributes);

} // namespace orvdsc
