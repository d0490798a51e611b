/*
 * Builds UTF-16 text in system-owned buffers: one LocalAlloc block joining a null-ended list of
 * strings, and BSTRs converted from multibyte text or copied from wide text. Each function writes
 * its out value only after every step has succeeded.
 */
#include "discovery/client/win32/WideText.h"

#include <cstring>
#include <cwchar>
#include <utility>
#include <windows.h>
// These build on windows.h.
#include <oleauto.h>

namespace orvdsc {

// The header's code page constants are passed straight to MultiByteToWideChar, so they must equal
// the system's values.
static_assert(ANSI_CODE_PAGE == CP_ACP && UTF8_CODE_PAGE == CP_UTF8);

namespace {

// HRESULT_FROM_WIN32 of the thread's last error.
HresultCode LastErrorResult() {
    return HRESULT_FROM_WIN32(GetLastError());
}

} // namespace

// Makes two passes over the list. The first sums the lengths to size one block; the second copies
// without terminators and then writes a single one. For {L"ab", L"c", nullptr} the total is 3 and
// the block is 8 bytes.
LocalText<wchar_t> JoinWideStrings(const wchar_t* const* strings) {
    std::size_t total = 0;
    for (const wchar_t* const* s = strings; *s != nullptr; ++s) {
        total += std::wcslen(*s);
    }
    LocalText<wchar_t> joined(static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, total * 2 + 2)));
    if (!joined) {
        return nullptr;
    }
    wchar_t* end = joined.get();
    for (const wchar_t* const* s = strings; *s != nullptr; ++s) {
        const std::size_t length = std::wcslen(*s);
        std::memcpy(end, *s, length * sizeof(wchar_t));
        end += length;
    }
    *end = L'\0';
    return joined;
}

HresultCode MultiByteToBstr(const char* text, UniqueBstr& out, uint32_t codePage) {
    // The count includes the terminator, which the BSTR's length does not.
    const int count = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (count == 0) {
        return LastErrorResult();
    }
    // With null data, SysAllocStringLen allocates count-1 characters plus its own terminator. The
    // second conversion's count characters, terminator included, therefore fit exactly.
    UniqueBstr converted(SysAllocStringLen(nullptr, static_cast<UINT>(count - 1)));
    if (!converted) {
        return E_OUTOFMEMORY;
    }
    if (MultiByteToWideChar(codePage, 0, text, -1, converted.get(), count) == 0) {
        return LastErrorResult();
    }
    out = std::move(converted);
    return S_OK;
}

HresultCode Utf8ToBstr(const char* text, UniqueBstr& out) {
    return MultiByteToBstr(text, out, CP_UTF8);
}

HresultCode AllocBstr(const wchar_t* text, UniqueBstr& out) {
    UniqueBstr copy(SysAllocString(text));
    if (!copy) {
        return E_OUTOFMEMORY;
    }
    out = std::move(copy);
    return S_OK;
}

} // namespace orvdsc
