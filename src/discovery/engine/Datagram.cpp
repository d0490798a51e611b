#include "discovery/engine/Datagram.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/FormatTo.h"
#include "text/Memory.h"
#include "text/Status.h"

namespace orvdsc {

int QueryWriter::Write(uint32_t length, const void* bytes) {
    // Compared in 64 bits so that a huge length cannot wrap around the capacity check.
    if (static_cast<uint64_t>(used) + length > capacity) {
        return ST_NO_ROOM;
    }
    if (length > 0) {
        std::memcpy(buffer + used, bytes, length);
    }
    used += length;
    return ST_OK;
}

int QueryFieldWriter::AddField(const char* name, const char* value) {
    CString encodedName(UrlEncode(name));
    CString encodedValue(UrlEncode(value));
    if (!encodedName || !encodedValue) {
        return ST_NO_MEMORY;
    }
    int status = FormatTo(sink, first ? "%s=%s" : "&%s=%s", encodedName.get(), encodedValue.get());
    first = false;
    return status;
}

int ComposeQuery(QueryWriter& writer, uint16_t boundPort, uint16_t responsePort,
                 const char* const* classes) {
    QueryFieldWriter fields(writer);
    // A buffer too small even for the magic fails at the first field, which cannot fit either.
    writer.Write(sizeof QUERY_MAGIC, QUERY_MAGIC);
    int status = fields.AddField("_dp_vers", "1");
    if (status != ST_OK) {
        return status;
    }
    if (boundPort != responsePort) {
        char digits[12];
        std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(boundPort));
        status = fields.AddField("_resp_port", digits);
        if (status != ST_OK) {
            return status;
        }
    }
    if (classes != nullptr) {
        for (const char* const* name = classes; *name != nullptr; ++name) {
            status = fields.AddField("class", *name);
            if (status != ST_OK) {
                return status;
            }
        }
    }
    return ST_OK;
}

namespace {

// strtoul with base 10 as the answers' "port" is defined: white space and a sign accepted, the
// first non-digit ends it, no digits give 0, and values beyond 32 bits saturate.
uint32_t ReadPortNumber(const char* text) {
    errno = 0;
    unsigned long long value = std::strtoull(text, nullptr, 10);
    bool negative = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '-') {
            negative = true;
            break;
        }
        if (*p != ' ' && (*p < '\t' || *p > '\r') && *p != '+') {
            break;
        }
    }
    if (errno == ERANGE) {
        return UINT32_MAX;
    }
    if (negative) {
        // strtoul negates in its own width; a magnitude beyond 32 bits saturates first.
        unsigned long long magnitude = 0 - value;
        if (magnitude > UINT32_MAX) {
            return UINT32_MAX;
        }
        return static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude));
    }
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

} // namespace

bool ParseResponse(char* buffer, uint32_t length, AttrList& attributes, uint32_t& port) {
    attributes = nullptr;
    if (length < 5 || std::memcmp(buffer, RESPONSE_MAGIC, sizeof RESPONSE_MAGIC) != 0) {
        return false;
    }
    buffer[length] = '\0';
    AttrListPtr list(ParseQueryString(buffer + 4));
    if (!list) {
        return false;
    }
    AttrNode* portField = AttrListFind(list.get(), "port");
    if (portField == nullptr || AttrListFind(portField->next, "port") != nullptr) {
        return false;
    }
    const char* version = AttrListValue(list.get(), "_dp_vers");
    if (version == nullptr || std::strcmp(version, "1") != 0) {
        return false;
    }
    port = ReadPortNumber(portField->value);
    attributes = list.release();
    return true;
}

} // namespace orvdsc
