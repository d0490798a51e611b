#pragma once

#include "template/TagHandler.h"
#include "template/TemplateFormat.h"
#include "text/AttrList.h"

#include <cstdint>

namespace orvdsc {

struct TemplateRun;

// The tag of one template record, alive while the record is evaluated. Handlers see its name,
// read its arguments, write values through its output filters and, for loops, run its body.
// Evaluating a tag allocates nothing unless a handler asks for an argument.
class Tag {
  public:
    virtual ~Tag();
    Tag(const Tag&) = delete;
    Tag& operator=(const Tag&) = delete;

    // The name as handlers see it: behind any leading '^' (which selected an outer scope).
    const char* name() const { return nameStart; }

    // The value of the first argument called `argName`, or NULL. The argument block is read and
    // parsed on first use; a block that cannot be read or is not a well-formed query string
    // makes every argument NULL, as for a tag without arguments.
    const char* Arg(const char* argName);

    // Writes `value` (not changed, still the caller's) to the run's sink through the filters of
    // the tag's arguments "quote", "trim-rear", "trim-front" and "trunc". Returns the sink's
    // status, ST_BAD_ARG for an unknown "quote" keyword or ST_NO_MEMORY; on those two errors
    // nothing is written.
    [[nodiscard]] int WriteValue(const char* value);

    // Loop tags only: evaluates the body once and rewinds to its start. Other kinds: ST_BAD_ARG.
    [[nodiscard]] virtual int RunBody();

    TemplateRun& run() const { return owner; }

    // Evaluates the whole record behind its length field.
    [[nodiscard]] virtual int Evaluate() = 0;

  protected:
    Tag(TemplateRun& run, uint32_t length);

    // Reads the name byte, the name and, when present, the position of the argument block.
    [[nodiscard]] int ReadHeader();

    // Asks the scopes, from the one the '^' prefix selects outward, with `operation` until one
    // answers something other than TAG_PASS.
    [[nodiscard]] int Resolve(int (TagHandler::*operation)(Tag&));

    // Moves the stream to an absolute position computed without wrapping: ST_BAD_ARG beyond the
    // stream's range.
    [[nodiscard]] int SeekTo(uint64_t position);

    uint32_t argOffset = 0;            // position of the argument block, 0 when there is none
    char nameBuffer[TAG_NAME_MAX + 2]; // only the name and its NUL are ever written or read
    const char* nameStart = nameBuffer;
    AttrList arguments = nullptr;
    TemplateRun& owner;
    uint32_t length; // the record's length field

  private:
    AttrList ReadArguments();
};

} // namespace orvdsc
