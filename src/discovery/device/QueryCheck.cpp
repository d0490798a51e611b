/*
 * Validates a received query datagram in place and extracts its decoded fields and the port its
 * answers go to.
 */
#include "discovery/device/QueryCheck.h"

#include <cstring>
#include <utility>

#include "discovery/engine/Datagram.h"
#include "text/Ascii.h"

namespace orvdsc {

namespace {

// Plain decimal 1 to 65535: a device must not be steered to port 0 or by odd spellings.
[[nodiscard]] bool ReadPort(const char* text, uint16_t& port) {
    uint32_t value = 0;
    // More than five characters cannot be a valid port, and the cap also keeps the value from
    // overflowing.
    if (*text == '\0' || std::strlen(text) > 5) {
        return false;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        if (!ascii::IsDigit(*p)) {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    }
    // Leading zeros pass: "08080" reads as 8080.
    if (value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

bool CheckQuery(char* buffer, uint32_t length, uint16_t defaultResponsePort, QueryInfo& info) {
    // Four magic bytes plus at least one more; the fields start right after the magic.
    if (length < 5 || std::memcmp(buffer, QUERY_MAGIC, sizeof QUERY_MAGIC) != 0) {
        return false;
    }
    // Writes into the spare byte the caller reserves, ending the text for the parser.
    buffer[length] = '\0';
    AttrListPtr fields(ParseQueryString(buffer + 4));
    const char* version = AttrListValue(fields.get(), "_dp_vers");
    if (version == nullptr || std::strcmp(version, "1") != 0) {
        return false;
    }
    // Set first, so a query without "_resp_port" keeps the default.
    info.responsePort = defaultResponsePort;
    const char* requested = AttrListValue(fields.get(), "_resp_port");
    if (requested != nullptr && !ReadPort(requested, info.responsePort)) {
        return false;
    }
    info.fields = std::move(fields);
    return true;
}

} // namespace orvdsc
