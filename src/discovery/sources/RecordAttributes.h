#pragma once

#include <cstdint>

#include "discovery/sources/ServiceRecord.h"

namespace orvdsc {

// The attribute list that a view renders for a record of DNS-SD or SSDP, in the shape of our own
// protocol's answers: "port", "scheme", "descr" and "class" (when not empty) first, then the
// record's own attributes. Attributes of the record under a name that the presentation reads
// ("port", "scheme", "descr", "class", "icon_file", "icon_loc", "icon_name", "_dp_vers") are left
// out, so a TXT pair can neither shadow what the source found nor plant an icon or a class.
// Returns NULL when memory ran out.
AttrList RecordAttributes(const ServiceRecord& record);

// The record of an endpoint of our own protocol, for the merge: key "A.B.C.D:port", path "/",
// descr and class from the first "descr" and "class" attributes, the attributes copied. The
// scheme is the endpoint's resolved scheme, so the record's URL is the engine's URL.
ServiceRecord OrvpRecord(uint32_t address, uint16_t port, const char* scheme, AttrList attributes);

} // namespace orvdsc
