/*
 * Reads template bytes from a fixed block held by pointer, with one position that Read advances
 * and Seek sets anywhere from 0 to size; writes are refused. ReadExact works on any stream's Read
 * and turns a short read into ST_MALFORMED.
 */
#include "template/ResourceStream.h"

#include "text/Status.h"

#include <algorithm>
#include <cstring>

namespace orvdsc {

ResourceStream::ResourceStream(const void* bytes, uint32_t byteCount)
    : size(byteCount), data(static_cast<const uint8_t*>(bytes)) {}

int ResourceStream::Write(uint32_t, const void*) {
    return ST_NOT_WRITABLE;
}

int ResourceStream::Read(void* buffer, uint32_t& count) {
    // Seek keeps position at most size, so this subtraction cannot wrap; at the end it is 0 and
    // count becomes 0.
    uint32_t delivered = std::min(count, size - position);
    if (delivered > 0) {
        std::memcpy(buffer, data + position, delivered);
    }
    position += delivered;
    count = delivered;
    return ST_OK;
}

int ResourceStream::Seek(int32_t offset, int origin) {
    int64_t base;
    switch (origin) {
    case OP_SEEK_START:
        base = 0;
        break;
    case OP_SEEK_CURRENT:
        base = position;
        break;
    case OP_SEEK_END:
        base = size;
        break;
    default:
        return ST_BAD_ARG;
    }
    // The sum is taken in 64 bits, so it cannot wrap. With size 100, Seek(-10, OP_SEEK_END) gives
    // 90, while Seek(1, OP_SEEK_END) gives 101 and fails.
    int64_t target = base + offset;
    if (target < 0 || target > size) {
        return ST_BAD_ARG;
    }
    position = static_cast<uint32_t>(target);
    return ST_OK;
}

int ResourceStream::Tell(uint32_t& where) {
    where = position;
    return ST_OK;
}

int ResourceStream::CopyRangeTo(ByteSink& sink, uint32_t from, uint32_t to) {
    uint32_t end = std::min(to, size);
    if (from > end) {
        return ST_OK;
    }
    return sink.Write(end - from, data + from);
}

const uint8_t* ResourceStream::Data() {
    return data;
}

int ReadExact(TemplateStream& stream, void* buffer, uint32_t count) {
    uint32_t delivered = count;
    int status = stream.Read(buffer, delivered);
    if (status != ST_OK) {
        return status;
    }
    return delivered < count ? ST_MALFORMED : ST_OK;
}

} // namespace orvdsc
