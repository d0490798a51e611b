#include "template/Tag.h"

#include "template/TagResult.h"
#include "template/TemplateRun.h"
#include "template/TemplateStream.h"
#include "text/Memory.h"
#include "text/Status.h"

#include <cstdint>

namespace orvdsc {

namespace {

// Argument texts up to this size (with their NUL) are read into a buffer on the stack.
constexpr std::size_t ARGS_ON_STACK = 256;

} // namespace

Tag::Tag(TemplateRun& run, uint32_t recordLength) : owner(run), length(recordLength) {
    nameBuffer[0] = '\0';
}

Tag::~Tag() {
    AttrListFree(arguments);
}

int Tag::RunBody() {
    return ST_BAD_ARG;
}

int Tag::ReadHeader() {
    TemplateStream& stream = *owner.stream;
    uint8_t nameByte = 0;
    int status = ReadExact(stream, &nameByte, 1);
    if (status != ST_OK) {
        return status;
    }
    uint32_t nameLength = nameByte & TAG_NAME_MASK;
    if (nameLength > TAG_NAME_MAX) {
        return ST_MALFORMED;
    }
    status = ReadExact(stream, nameBuffer, nameLength);
    if (status != ST_OK) {
        return status;
    }
    nameBuffer[nameLength] = '\0';
    nameStart = nameBuffer;
    while (*nameStart == '^') {
        ++nameStart;
    }
    if ((nameByte & TAG_HAS_ARGS) == 0) {
        argOffset = 0;
        return ST_OK;
    }
    // The arguments are only read when a handler asks for one; here they are stepped over.
    status = stream.Tell(argOffset);
    if (status != ST_OK) {
        return status;
    }
    uint8_t sizeBytes[2];
    status = ReadExact(stream, sizeBytes, 2);
    if (status != ST_OK) {
        return status;
    }
    return stream.Seek(sizeBytes[0] | (sizeBytes[1] << 8), OP_SEEK_CURRENT);
}

int Tag::Resolve(int (TagHandler::*operation)(Tag&)) {
    ScopeNode* scope = owner.top;
    if (scope == nullptr) {
        return TAG_BAD_SCOPE;
    }
    for (const char* climb = nameBuffer; climb < nameStart; ++climb) {
        scope = scope->next;
        if (scope == nullptr) {
            return TAG_BAD_SCOPE;
        }
    }
    for (; scope != nullptr; scope = scope->next) {
        int answer = (scope->handler->*operation)(*this);
        if (answer != TAG_PASS) {
            return answer;
        }
    }
    return TAG_UNKNOWN;
}

int Tag::SeekTo(uint64_t position) {
    // Lengths are added in 64 bits: a wrapped sum would move backwards and could re-evaluate
    // records forever.
    if (position > INT32_MAX) {
        return ST_BAD_ARG;
    }
    return owner.stream->Seek(static_cast<int32_t>(position), OP_SEEK_START);
}

const char* Tag::Arg(const char* argName) {
    if (arguments == nullptr) {
        arguments = ReadArguments();
    }
    return AttrListValue(arguments, argName);
}

AttrList Tag::ReadArguments() {
    if (argOffset == 0) {
        return nullptr;
    }
    TemplateStream& stream = *owner.stream;
    uint32_t held = 0;
    if (stream.Tell(held) != ST_OK ||
        stream.Seek(static_cast<int32_t>(argOffset), OP_SEEK_START) != ST_OK) {
        return nullptr;
    }
    AttrList parsed = nullptr;
    uint8_t sizeBytes[2];
    if (ReadExact(stream, sizeBytes, 2) == ST_OK) {
        uint32_t textLength = sizeBytes[0] | (sizeBytes[1] << 8);
        // The parser splits the text in place and copies what it keeps, so the text needs a
        // block of its own only when it is too long for the stack.
        char local[ARGS_ON_STACK];
        CString heap;
        char* text = local;
        if (textLength >= sizeof local) {
            heap.reset(static_cast<char*>(MemAlloc(textLength + 1)));
            text = heap.get();
        }
        if (text != nullptr && ReadExact(stream, text, textLength) == ST_OK) {
            text[textLength] = '\0';
            parsed = ParseQueryString(text);
        }
    }
    if (stream.Seek(static_cast<int32_t>(held), OP_SEEK_START) != ST_OK) {
        // The position must be the same as before; a list read from a stream that cannot go
        // back is not trusted either. The second try is all that can be done; the caller sees
        // no arguments whether it works or not.
        AttrListFree(parsed);
        (void)stream.Seek(static_cast<int32_t>(held), OP_SEEK_START);
        return nullptr;
    }
    return parsed;
}

} // namespace orvdsc
