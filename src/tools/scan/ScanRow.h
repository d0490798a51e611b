#pragma once

#include <cstdint>
#include <string>

#include "discovery/sources/ServiceMerge.h"
#include "discovery/sources/ServiceSource.h"
#include "text/AttrList.h"

namespace orvdsc {

// One device page as the scanner prints it: the page's URL with the source, address, port and
// interface of the record that the list shows for it, and the attributes of that record.
struct ScanRow {
    ServiceSource source = ServiceSource::Orvp;
    uint32_t address = 0; // network byte order
    uint16_t port = 0;
    std::string url;           // empty when none could be built: printed as null or "-"
    std::string interfaceName; // empty when the source did not say where it heard the device
    AttrListPtr attributes;

    // Every field equal (attributes in order): a change of the list that would print the same
    // line is no change to the reader.
    bool SameAs(const ScanRow& other) const;
};

// The row of a merged page: for our own protocol the attributes of the device's answer as they
// came, for DNS-SD and SSDP the attributes in the shape of an answer (RecordAttributes). An
// attribute list that found no memory is printed empty.
ScanRow MakeScanRow(const ServiceRow& row);

// True when `a` lists before `b`: by address (numerically), port, URL, then source.
bool ScanRowBefore(const ScanRow& a, const ScanRow& b);

} // namespace orvdsc
