#pragma once

#include <cstdint>
#include <memory>

// Owners of the blocks that the Windows helpers hand out, declared without windows.h: texts
// from LocalAlloc, released with LocalFree, and BSTRs, released with SysFreeString. A block
// handed on to its next owner (a posted window message, say) leaves with release().
namespace orvdsc {

struct LocalFreeDeleter {
    void operator()(void* block) const noexcept; // LocalFree
};

// A NUL-terminated text in a LocalAlloc block: UTF-16 (wchar_t) or 8-bit (char).
template <typename Char> using LocalText = std::unique_ptr<Char[], LocalFreeDeleter>;

struct BstrDeleter {
    void operator()(wchar_t* bstr) const noexcept; // SysFreeString
};

// A BSTR (a counted UTF-16 string whose pointer is its text).
using UniqueBstr = std::unique_ptr<wchar_t, BstrDeleter>;

// An HRESULT, as the helpers return it: 0 (S_OK) or a failure with the top bit set.
using HresultCode = int32_t;

} // namespace orvdsc
