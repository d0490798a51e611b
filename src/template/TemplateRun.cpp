/*
 * Drives the evaluation of compiled records. RunTemplate binds the stream and sink. RunBlock reads
 * each record's op byte and length until an end byte or the end of the stream, and hands the
 * record to RunRecord, which copies text or builds a tag of the matching kind. Tags call RunBlock
 * again for their bodies, and NestingLevel counts the depth of that recursion. Scopes form a stack
 * of nodes owned by the caller and linked through top.
 */
#include "template/TemplateRun.h"

#include "template/TagKinds.h"
#include "template/TemplateFormat.h"
#include "template/TemplateStream.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

// Copies a literal of `length` bytes to the sink and steps behind it. A literal running past the
// end copies what there is and then fails with the seek's ST_BAD_ARG.
[[nodiscard]] int RunText(TemplateRun& run, uint32_t length) {
    TemplateStream& stream = *run.stream;
    uint32_t start = 0;
    int status = stream.Tell(start);
    if (status != ST_OK) {
        return status;
    }
    // end is computed in 64 bits and clamped for the copy, so start 10 with length 0xFFFFFFFF
    // passes UINT32_MAX as the end of the range instead of a wrapped value.
    uint64_t end = uint64_t{start} + length;
    status = stream.CopyRangeTo(*run.sink, start,
                                end > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end));
    if (status != ST_OK) {
        return status;
    }
    if (end > INT32_MAX) {
        return ST_BAD_ARG;
    }
    return stream.Seek(static_cast<int32_t>(end), OP_SEEK_START);
}

[[nodiscard]] int RunRecord(TemplateRun& run, uint8_t op, uint32_t length) {
    // Only the low four bits choose the kind; OP_LONG_LENGTH only decided how the length was read.
    switch (op & OP_KIND_MASK) {
    case OP_TEXT:
        return RunText(run, length);
    case OP_TAG: {
        SubstitutionTag tag(run, length);
        return tag.Evaluate();
    }
    case OP_LOOP: {
        LoopTag tag(run, length);
        return tag.Evaluate();
    }
    case OP_IF: {
        ConditionalTag tag(run, length);
        return tag.Evaluate();
    }
    case OP_IF_ELSE:
    case OP_IF_ELSE_LONG: {
        AlternativeTag tag(run, length, (op & OP_KIND_MASK) == OP_IF_ELSE_LONG);
        return tag.Evaluate();
    }
    default:
        return ST_MALFORMED;
    }
}

// Counts the blocks being evaluated for the nesting limit.
class NestingLevel {
  public:
    // As a local object, the level is undone on every return from RunBlock, early ones included.
    explicit NestingLevel(TemplateRun& run) : owner(run) { ++owner.depth; }
    ~NestingLevel() { --owner.depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

  private:
    TemplateRun& owner;
};

} // namespace

void PushScope(ScopeNode& node, TemplateRun& run, TagHandler& handler) {
    node.handler = &handler;
    node.run = &run;
    node.next = run.top;
    run.top = &node;
}

void PopScope(ScopeNode& node) {
    // This restores the top that existed when the node was pushed, so scopes must be popped in the
    // reverse order of pushing.
    node.run->top = node.next;
}

int RunTemplate(TemplateRun& run, TemplateStream& stream, ByteSink& sink) {
    run.stream = &stream;
    run.sink = &sink;
    return RunBlock(run);
}

int RunBlock(TemplateRun& run) {
    NestingLevel level(run);
    if (run.depth > OP_MAX_NESTING) {
        return ST_MALFORMED;
    }
    TemplateStream& stream = *run.stream;
    for (;;) {
        uint8_t op = 0;
        uint32_t count = 1;
        int status = stream.Read(&op, count);
        if (status != ST_OK) {
            return status;
        }
        // A stream that ends without an end byte finishes the block as if it had one.
        if (count == 0 || op == OP_END) {
            return ST_OK;
        }
        uint8_t lengthBytes[4] = {};
        status = ReadExact(stream, lengthBytes, (op & OP_LONG_LENGTH) != 0 ? 4 : 2);
        if (status != ST_OK) {
            return status;
        }
        // The length is little-endian: the bytes 0x34 0x12 give 0x1234 = 4660, and the upper bytes
        // stay 0 for a 16-bit length.
        uint32_t length = lengthBytes[0] | (lengthBytes[1] << 8) |
                          (uint32_t{lengthBytes[2]} << 16) | (uint32_t{lengthBytes[3]} << 24);
        status = RunRecord(run, op, length);
        if (status != ST_OK) {
            return status;
        }
    }
}

} // namespace orvdsc
