/*
 * Builds query datagrams and judges answer datagrams. ComposeQuery writes the magic and then each
 * field through QueryFieldWriter, which percent-encodes the field and formats it into a
 * QueryWriter that refuses any write that would overflow its fixed buffer. JudgeResponse checks an
 * answer's magic and parses its fields into an attribute list, which it hands to the caller only
 * when the answer is accepted.
 */
#include "discovery/engine/Datagram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/FormatTo.h"
#include "text/Memory.h"
#include "text/Status.h"
#include "text/Unsigned32.h"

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
    // Either encoding can fail for lack of memory, and then nothing is written.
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
    static_cast<void>(writer.Write(sizeof QUERY_MAGIC, QUERY_MAGIC));
    int status = fields.AddField("_dp_vers", "1");
    if (status != ST_OK) {
        return status;
    }
    // The field is written only when the ports differ; bound 1175 against a response port of 1175
    // writes no "_resp_port".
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

ResponseVerdict JudgeResponse(char* buffer, uint32_t length, AttrList& attributes, uint32_t& port) {
    attributes = nullptr;
    if (length < sizeof RESPONSE_MAGIC ||
        std::memcmp(buffer, RESPONSE_MAGIC, sizeof RESPONSE_MAGIC) != 0) {
        return ResponseVerdict::NOT_AN_ANSWER;
    }
    // This uses the spare byte past the datagram: the NUL ends the text that the field parser
    // reads.
    buffer[length] = '\0';
    // With length 4, this reads the NUL that was just written.
    if (buffer[sizeof RESPONSE_MAGIC] == '\0') {
        // The magic without fields (the fields end at the first NUL).
        return ResponseVerdict::NO_PORT;
    }
    AttrListPtr list(ParseQueryString(buffer + 4));
    if (!list) {
        return ResponseVerdict::NOT_AN_ANSWER;
    }
    AttrNode* portField = AttrListFind(list.get(), "port");
    // A second "port" anywhere after the first also rejects the answer.
    if (portField == nullptr || AttrListFind(portField->next, "port") != nullptr) {
        return ResponseVerdict::NO_PORT;
    }
    const char* version = AttrListValue(list.get(), "_dp_vers");
    if (version == nullptr || std::strcmp(version, "1") != 0) {
        return ResponseVerdict::WRONG_VERSION;
    }
    port = ReadUnsigned32(portField->value, 10);
    // Ownership passes to the caller only here; every earlier return leaves the list to the smart
    // pointer, which frees it.
    attributes = list.release();
    return ResponseVerdict::ANSWER;
}

bool ParseResponse(char* buffer, uint32_t length, AttrList& attributes, uint32_t& port) {
    return JudgeResponse(buffer, length, attributes, port) == ResponseVerdict::ANSWER;
}

} // namespace orvdsc
