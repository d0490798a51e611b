#pragma once

#include <cstdint>

#include "text/AttrList.h"
#include "text/ByteSink.h"

namespace orvdsc {

// A ByteSink over a fixed buffer that it does not own. A write that does not fit returns 4 and
// writes nothing, so a datagram may fill the buffer exactly.
class QueryWriter final : public ByteSink {
  public:
    QueryWriter(char* target, uint32_t size) : buffer(target), capacity(size) {}
    [[nodiscard]] int Write(uint32_t length, const void* bytes) override;

    char* buffer;
    uint32_t used = 0;
    uint32_t capacity;
};

// Writes query-string fields into any sink: "name=value", every field after the first preceded
// by "&", names and values percent-encoded (every byte but ASCII letters and digits).
class QueryFieldWriter {
  public:
    explicit QueryFieldWriter(ByteSink& output) : sink(output) {}
    // Returns 0, 7 when memory for an encoding ran out, or the sink's first non-zero status.
    [[nodiscard]] int AddField(const char* name, const char* value);

    bool first = true;
    ByteSink& sink;
};

// Composes a query into `writer`: "ORVQ", then "_dp_vers=1", "_resp_port=<boundPort>" when
// boundPort differs from responsePort, and one "class" field per entry of `classes` (NULL or
// empty: none). Returns 0 when the query is complete, else the status that stopped it (4 when
// it does not fit); an incomplete query must not be sent.
[[nodiscard]] int ComposeQuery(QueryWriter& writer, uint16_t boundPort, uint16_t responsePort,
                               const char* const* classes);

// What a received datagram is to the engine: an answer, or the first rule it breaks.
enum class ResponseVerdict {
    ANSWER,
    NOT_AN_ANSWER, // no "ORVP" magic, or fields that do not parse
    NO_PORT,       // no "port" field, or more than one
    WRONG_VERSION, // no "_dp_vers", or a first one other than "1"
};

// Judges a received datagram of `length` bytes; `buffer` has room for one more byte, where a
// NUL is written. Accepts a datagram of at least 5 bytes that starts with "ORVP" and whose
// fields (up to the end or the first NUL) parse, hold exactly one "port" and a first "_dp_vers"
// of exactly "1". Then returns ANSWER with the fields in `attributes` (owned by the caller) and
// the "port" value read as strtoul with base 10 (saturating at 4294967295). Otherwise returns
// the rule broken first (in the order of the verdicts above; the magic without fields has no
// port) and
// leaves `attributes` NULL.
[[nodiscard]] ResponseVerdict JudgeResponse(char* buffer, uint32_t length, AttrList& attributes,
                                            uint32_t& port);

// JudgeResponse(...) == ANSWER.
[[nodiscard]] bool ParseResponse(char* buffer, uint32_t length, AttrList& attributes,
                                 uint32_t& port);

// The magic bytes of the two datagrams.
inline constexpr char QUERY_MAGIC[4] = {'O', 'R', 'V', 'Q'};
inline constexpr char RESPONSE_MAGIC[4] = {'O', 'R', 'V', 'P'};

} // namespace orvdsc
