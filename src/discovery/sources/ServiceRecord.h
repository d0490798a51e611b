#pragma once

#include <cstdint>
#include <string>

#include "discovery/sources/ServiceSource.h"
#include "text/AttrList.h"

namespace orvdsc {

// One web page of one device as a discovery source reports it. Every text is bytes from the
// network: the sources bound their lengths and check the parts that make the URL (scheme,
// address, port, path) before a record leaves them, but descr, class, the interface name and the
// attributes are data to be escaped wherever they are shown.
struct ServiceRecord {
    ServiceSource source = ServiceSource::Orvp;
    // Identity of the record within its source, stable across its changes: for DNS-SD the
    // interface, service type, domain and instance name; for SSDP the device's UDN and the
    // interface; for our own protocol the address and port.
    std::string key;
    uint32_t address = 0; // IPv4 address of the device, network byte order
    std::string scheme;   // "http" or "https" from the other protocols
    uint16_t port = 0;
    std::string path = "/";  // begins with '/'; may carry a query
    std::string descr;       // instance name (DNS-SD), friendlyName (SSDP), "descr" (ORVP answers)
    std::string deviceClass; // device type (SSDP), "class" (ORVP answers)
    std::string iconUrl;     // absolute URL of an icon on the same device, or empty
    AttrListPtr attributes;  // TXT pairs (DNS-SD) or the fields of an ORVP answer, owned
    std::string interfaceName; // where the device was heard, when the source knows it

    ServiceRecord() = default;
    ServiceRecord(ServiceRecord&&) noexcept = default;
    ServiceRecord& operator=(ServiceRecord&&) noexcept = default;

    // A deep copy. When memory runs out for the attribute list, the copy has none.
    ServiceRecord Clone() const;

    // Every field but the source and the key is equal (attributes compared in order).
    bool SameContent(const ServiceRecord& other) const;
};

// Appends a new node with copies of `name` and `value` to `builder`; false when memory ran out
// (nothing is appended then).
[[nodiscard]] bool AppendAttr(AttrListBuilder& builder, const char* name, const char* value);

// A copy of `list`; NULL for the empty list and when memory ran out.
AttrList CopyAttrList(AttrList list);

} // namespace orvdsc
