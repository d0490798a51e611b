#pragma once

#include <string>
#include <vector>

#include "tools/scan/ScanRow.h"

namespace orvdsc {

enum class ScanEvent { ADDED, CHANGED, REMOVED };

// One line (with its newline) for an event:
// {"event":"added","source":"orvp","address":"A.B.C.D","port":N,"url":"…","interface":"eth0",
//  "attributes":[["name","value"],…]}
// An empty URL is written as null, an unknown interface as "". Bytes that are not valid UTF-8
// are written as \u00XX escapes of their values, so every line is valid JSON whatever a device
// sends.
std::string FormatJsonEvent(ScanEvent event, const ScanRow& row);

// The list of --list as one JSON array, one object per line, each an event object without
// "event"; "[]" when it is empty. Ends with a newline.
std::string FormatJsonList(const std::vector<const ScanRow*>& rows);

// A JSON string literal of `text`, quotes included.
std::string JsonString(const char* text);

// The readable table: a heading, then one line per event with the event, source, address,
// port, interface, URL and the attributes as name=value pairs. Control bytes are shown as '?'.
// The list of --list has the same columns without the event.
std::string TableHeading(bool withEvent);
std::string FormatTableEvent(ScanEvent event, const ScanRow& row);
std::string FormatTableRow(const ScanRow& row);

} // namespace orvdsc
