#pragma once

#include <cstddef>

namespace orvdsc {

// Bounds on what one device can make a source keep. Every text a device sends is cut or refused
// at these lengths before it reaches a record, and every table a source keeps has a cap, so a
// flood of fake devices costs bounded memory.
struct ServiceLimits {
    std::size_t maxPath = 1024;         // path with query, after percent-encoding
    std::size_t maxUrl = 2048;          // a whole URL as a device writes it
    std::size_t maxField = 256;         // descr, class, interface name and the like
    std::size_t maxAttributes = 32;     // TXT pairs kept per service
    std::size_t maxAttrName = 64;       // bytes of a TXT name
    std::size_t maxAttrValue = 255;     // bytes of a TXT value
    std::size_t maxRecords = 10000;     // services or devices a source tracks at once
    std::size_t maxDescription = 65536; // bytes of an SSDP device description
};

} // namespace orvdsc
