#include "template/OutputBuffer.h"

#include "text/Memory.h"
#include "text/Status.h"

#include <cstring>

namespace orvdsc {

namespace {

// Room left behind the text and its NUL after every growth.
constexpr uint32_t GROWTH_SPARE = 512;

} // namespace

OutputBuffer::~OutputBuffer() {
    MemFree(data);
}

int OutputBuffer::Write(uint32_t count, const void* bytes) {
    if (count < spare) {
        spare -= count;
    } else {
        uint64_t newSize = uint64_t{length} + count + 1 + GROWTH_SPARE;
        if (newSize > UINT32_MAX) {
            // A text that the 32-bit length cannot hold fails like a resize that found no memory.
            MemFree(data);
            data = nullptr;
        } else {
            data = static_cast<char*>(ReallocOrFree(data, newSize));
        }
        if (data == nullptr) {
            length = 0;
            spare = 0;
            return ST_NO_MEMORY;
        }
        spare = GROWTH_SPARE;
    }
    if (count > 0) {
        std::memcpy(data + length, bytes, count);
    }
    length += count;
    data[length] = '\0';
    return ST_OK;
}

char* OutputBuffer::Take() {
    char* text = data;
    uint32_t textLength = length;
    data = nullptr;
    length = 0;
    spare = 0;
    if (text == nullptr) {
        return nullptr;
    }
    // A failed shrink still leaves the same NUL-terminated text in the larger block.
    char* shrunk = static_cast<char*>(MemRealloc(text, textLength + 1));
    return shrunk != nullptr ? shrunk : text;
}

} // namespace orvdsc
