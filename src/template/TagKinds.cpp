/*
 * Evaluates the four tag record kinds. Each one reads the tag header, asks the scope chain for one
 * operation through Resolve, and then uses the record length to run or skip the blocks that
 * follow. Loop and alternative tags note stream positions around the header so they can rewind for
 * each item or jump past the unused part.
 */
#include "template/TagKinds.h"

#include "template/TagResult.h"
#include "template/TemplateRun.h"
#include "template/TemplateStream.h"
#include "text/Status.h"

namespace orvdsc {

int SubstitutionTag::Evaluate() {
    int status = ReadHeader();
    if (status != ST_OK) {
        return status;
    }
    return Resolve(&TagHandler::Substitute);
}

int LoopTag::Evaluate() {
    TemplateStream& stream = *owner.stream;
    // The record length counts from here, before the header, so the record ends at payloadStart +
    // length.
    int status = stream.Tell(payloadStart);
    if (status == ST_OK) {
        status = ReadHeader();
    }
    if (status == ST_OK) {
        status = stream.Tell(bodyStart);
    }
    if (status != ST_OK) {
        return status;
    }
    status = Resolve(&TagHandler::Loop);
    if (status != ST_OK) {
        return status;
    }
    // A loop over no items never read its body; skipping by the length works either way.
    return SeekTo(uint64_t{payloadStart} + length);
}

int LoopTag::RunBody() {
    int status = RunBlock(owner);
    if (status != ST_OK) {
        return status;
    }
    // Rewinding lets the next call of RunBody read the same body again.
    return SeekTo(bodyStart);
}

int ConditionalTag::Evaluate() {
    uint32_t payloadStart = 0;
    int status = owner.stream->Tell(payloadStart);
    if (status == ST_OK) {
        status = ReadHeader();
    }
    if (status != ST_OK) {
        return status;
    }
    int answer = Resolve(&TagHandler::Test);
    if (answer == TAG_FALSE) {
        return SeekTo(uint64_t{payloadStart} + length);
    }
    if (answer == TAG_TRUE) {
        return RunBlock(owner);
    }
    return answer;
}

int AlternativeTag::ReadThenLength() {
    uint8_t bytes[4] = {};
    int status = ReadExact(*owner.stream, bytes, wide ? 4 : 2);
    // bytes starts zeroed, so a 2-byte read leaves the upper half at 0: the bytes 0x10 0x01 give T
    // = 272.
    thenLength =
        bytes[0] | (bytes[1] << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
    return status;
}

int AlternativeTag::Evaluate() {
    TemplateStream& stream = *owner.stream;
    uint32_t payloadStart = 0;
    uint32_t thenStart = 0;
    int status = stream.Tell(payloadStart);
    if (status == ST_OK) {
        status = ReadHeader();
    }
    if (status == ST_OK) {
        status = ReadThenLength();
    }
    if (status == ST_OK) {
        status = stream.Tell(thenStart);
    }
    if (status != ST_OK) {
        return status;
    }
    int answer = Resolve(&TagHandler::Test);
    if (answer == TAG_FALSE) {
        status = SeekTo(uint64_t{thenStart} + thenLength);
        // The else-block follows the then-part and runs up to its end byte.
        return status != ST_OK ? status : RunBlock(owner);
    }
    if (answer == TAG_TRUE) {
        // When T is 0 there is no then-part, so nothing runs before the else-block is skipped.
        if (thenLength != 0) {
            status = RunBlock(owner);
            if (status != ST_OK) {
                return status;
            }
        }
        return SeekTo(uint64_t{payloadStart} + length);
    }
    return answer;
}

} // namespace orvdsc
