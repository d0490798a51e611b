/*
 * Converts between service records and attribute lists. RecordAttributes renders a record as one
 * ordered list and drops the record's attributes that use presentation names. OrvpRecord builds
 * the merge record of an own-protocol endpoint from its address, port, scheme and attributes. The
 * list grows in a single builder that is freed whole on any failed append.
 */
#include "discovery/sources/RecordAttributes.h"

#include <cstring>
#include <string>

#include "discovery/sources/ServiceUrlCheck.h"

namespace orvdsc {
namespace {

// The match is exact and case-sensitive through strcmp, so a TXT name such as "Port" is not
// reserved and passes through.
bool IsPresentationName(const char* name) {
    static constexpr const char* RESERVED[] = {"port",      "scheme",   "descr",     "class",
                                               "icon_file", "icon_loc", "icon_name", "_dp_vers"};
    for (const char* reserved : RESERVED) {
        if (std::strcmp(name, reserved) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

AttrList RecordAttributes(const ServiceRecord& record) {
    AttrListBuilder builder;
    std::string port = std::to_string(record.port);
    // The && chain stops at the first failed append, and every later step is then skipped, so the
    // partial list is freed below.
    bool ok = AppendAttr(builder, "port", port.c_str()) &&
              AppendAttr(builder, "scheme", record.scheme.c_str());
    if (ok && !record.descr.empty()) {
        ok = AppendAttr(builder, "descr", record.descr.c_str());
    }
    if (ok && !record.deviceClass.empty()) {
        ok = AppendAttr(builder, "class", record.deviceClass.c_str());
    }
    for (AttrNode* node = record.attributes.get(); ok && node != nullptr; node = node->next) {
        if (!IsPresentationName(node->name)) {
            ok = AppendAttr(builder, node->name, node->value);
        }
    }
    if (!ok) {
        AttrListFree(builder.head);
        return nullptr;
    }
    return builder.head;
}

ServiceRecord OrvpRecord(uint32_t address, uint16_t port, const char* scheme, AttrList attributes) {
    ServiceRecord record;
    record.source = ServiceSource::Orvp;
    record.key = DottedQuadText(address) + ':' + std::to_string(port);
    record.address = address;
    record.scheme = scheme != nullptr ? scheme : "http";
    record.port = port;
    record.path = "/";
    // An absent name gives no value and leaves descr or class empty, and RecordAttributes then
    // omits that attribute.
    if (const char* descr = AttrListValue(attributes, "descr")) {
        record.descr = descr;
    }
    if (const char* deviceClass = AttrListValue(attributes, "class")) {
        record.deviceClass = deviceClass;
    }
    record.attributes.reset(CopyAttrList(attributes));
    return record;
}

} // namespace orvdsc
