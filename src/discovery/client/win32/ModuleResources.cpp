#include "discovery/client/win32/ModuleResources.h"

#include <cstring>
#include <windows.h>

namespace orvdsc {

namespace {

HMODULE ProgramModule() {
    return GetModuleHandleW(nullptr);
}

// Finds, loads and locks a resource that FindResourceW or FindResourceA has found.
const unsigned char* LockedBytes(HRSRC found, uint32_t& size) {
    if (found == nullptr) {
        return nullptr;
    }
    HGLOBAL loaded = LoadResource(ProgramModule(), found);
    if (loaded == nullptr) {
        return nullptr;
    }
    size = SizeofResource(ProgramModule(), found);
    return static_cast<const unsigned char*>(LockResource(loaded));
}

// A LocalAlloc block of `bytes` bytes, or empty.
template <typename Char> LocalText<Char> AllocateText(std::size_t bytes) {
    return LocalText<Char>(static_cast<Char*>(LocalAlloc(LMEM_FIXED, bytes)));
}

} // namespace

LocalText<wchar_t> LoadStringAlloc(uint32_t id) {
    // LoadStringW cuts a longer text to the capacity less its terminator: a result that fills
    // the buffer may have been cut, so the buffer grows by 64 characters until it does not.
    for (int capacity = 64;; capacity += 64) {
        auto block = AllocateText<wchar_t>(static_cast<std::size_t>(capacity) * 2);
        if (!block) {
            return nullptr;
        }
        const int length = LoadStringW(ProgramModule(), id, block.get(), capacity);
        if (length == 0) {
            return nullptr;
        }
        if (length != capacity - 1) {
            return block;
        }
    }
}

const unsigned char* FindResourceData(const wchar_t* type, const wchar_t* name, uint32_t& size) {
    uint32_t found = 0;
    const unsigned char* bytes = LockedBytes(FindResourceW(ProgramModule(), name, type), found);
    if (bytes != nullptr) {
        size = found;
    }
    return bytes;
}

LocalText<wchar_t> LoadResourceText(const wchar_t* type, const wchar_t* name) {
    uint32_t size = 0;
    const unsigned char* bytes = LockedBytes(FindResourceW(ProgramModule(), name, type), size);
    if (bytes == nullptr) {
        return nullptr;
    }
    auto text = AllocateText<wchar_t>(std::size_t{size} + 2);
    if (!text) {
        return nullptr;
    }
    auto* raw = reinterpret_cast<unsigned char*>(text.get());
    std::memcpy(raw, bytes, size);
    // The terminator goes where the last whole character ends, over an odd byte if there is one.
    std::memset(raw + (size & ~1u), 0, 2);
    return text;
}

LocalText<char> LoadResourceTextA(const char* type, const char* name) {
    uint32_t size = 0;
    const unsigned char* bytes = LockedBytes(FindResourceA(ProgramModule(), name, type), size);
    if (bytes == nullptr) {
        return nullptr;
    }
    auto text = AllocateText<char>(std::size_t{size} + 1);
    if (!text) {
        return nullptr;
    }
    std::memcpy(text.get(), bytes, size);
    text[size] = '\0';
    return text;
}

} // namespace orvdsc
