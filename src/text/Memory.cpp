#include "text/Memory.h"

#include <cstdlib>

namespace orvdsc {

namespace {

// Successful allocations left before the test hook makes them fail; negative means never.
thread_local long allocationsLeft = -1;

// True when the test hook says that this allocation must fail.
bool InjectFailure() {
    if (allocationsLeft < 0) {
        return false;
    }
    if (allocationsLeft == 0) {
        return true;
    }
    --allocationsLeft;
    return false;
}

} // namespace

void* MemAlloc(std::size_t size) {
    if (InjectFailure()) {
        return nullptr;
    }
    return std::malloc(size);
}

void* MemRealloc(void* block, std::size_t size) {
    if (InjectFailure()) {
        return nullptr;
    }
    return std::realloc(block, size);
}

void MemFree(void* block) {
    std::free(block);
}

void* ReallocOrFree(void* block, std::size_t size) {
    // realloc to 0 bytes may release the block and return NULL, which would read as a failure
    // and release it a second time; an empty block is kept as one byte instead.
    void* resized = MemRealloc(block, size != 0 ? size : 1);
    if (resized == nullptr) {
        MemFree(block);
    }
    return resized;
}

void MemFailAfter(long successes) {
    allocationsLeft = successes;
}

} // namespace orvdsc
