/*
 * Builds the printable row of a merged page, compares rows field by field to tell a real change
 * from a repeat, and orders rows for the list.
 */
#include "tools/scan/ScanRow.h"

#include <tuple>

#include "discovery/sources/RecordAttributes.h"
#include "discovery/sources/ServiceRecord.h"

namespace orvdsc {

namespace {

// The address in host order, so that 10.0.0.9 sorts before 10.0.0.10.
uint32_t HostOrder(uint32_t address) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

} // namespace

bool ScanRow::SameAs(const ScanRow& other) const {
    return source == other.source && address == other.address && port == other.port &&
           url == other.url && interfaceName == other.interfaceName &&
           AttrListEqual(attributes.get(), other.attributes.get());
}

ScanRow MakeScanRow(const ServiceRow& row) {
    const ServiceRecord& record = *row.shown;
    ScanRow scanRow;
    scanRow.source = record.source;
    scanRow.address = record.address;
    scanRow.port = record.port;
    scanRow.url = row.url;
    scanRow.interfaceName = record.interfaceName;
    // Own-protocol records keep their list through CopyAttrList; other sources get one built by
    // RecordAttributes. The row's pointer takes ownership of either result.
    scanRow.attributes.reset(record.source == ServiceSource::Orvp
                                 ? CopyAttrList(record.attributes.get())
                                 : RecordAttributes(record));
    return scanRow;
}

bool ScanRowBefore(const ScanRow& a, const ScanRow& b) {
    using Key = std::tuple<uint32_t, uint16_t, const std::string&, ServiceSource>;
    return Key(HostOrder(a.address), a.port, a.url, a.source) <
           Key(HostOrder(b.address), b.port, b.url, b.source);
}

} // namespace orvdsc
