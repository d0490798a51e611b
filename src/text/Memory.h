#pragma once

#include <cstddef>
#include <memory>

namespace orvdsc {

// The only entries into the heap for strings and lists, so that every module follows one
// ownership rule: what one of these hands out is released with MemFree.
void* MemAlloc(std::size_t size);
void* MemRealloc(void* block, std::size_t size);
void MemFree(void* block);

// Resizes `block`. On failure the old block has already been released and NULL comes back,
// so the caller never has anything left to release.
void* ReallocOrFree(void* block, std::size_t size);

// Makes the allocation functions above fail on the calling thread after `successes` further
// successful calls (a negative count switches failures off again). Out-of-memory paths are part
// of every contract here; tests use this to walk through them.
void MemFailAfter(long successes);

struct MemDeleter {
    void operator()(void* block) const noexcept { MemFree(block); }
};

// Owning pointer for a block from MemAlloc, e.g. a string returned by JoinStrings.
template <class T> using MemPtr = std::unique_ptr<T, MemDeleter>;
using CString = MemPtr<char>;

} // namespace orvdsc
