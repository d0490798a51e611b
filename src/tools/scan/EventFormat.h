#pragma once

#include <cstdint>
#include <string>

#include "text/AttrList.h"

namespace orvdsc {

enum class ScanEvent { ADDED, CHANGED, REMOVED };

// One line (with its newline) for an event:
// {"event":"added","address":"A.B.C.D","port":N,"url":"…","attributes":[["name","value"],…]}
// `url` NULL is written as null. Bytes that are not valid UTF-8 are written as \u00XX escapes
// of their values, so every line is valid JSON whatever a device sends.
std::string FormatJsonEvent(ScanEvent event, uint32_t address, uint16_t port, const char* url,
                            AttrList attributes);

// A JSON string literal of `text`, quotes included.
std::string JsonString(const char* text);

// The readable table: a heading, then one line per event with the event, address, port, URL
// and the attributes as name=value pairs. Control bytes are shown as '?'.
std::string TableHeading();
std::string FormatTableEvent(ScanEvent event, uint32_t address, uint16_t port, const char* url,
                             AttrList attributes);

} // namespace orvdsc
