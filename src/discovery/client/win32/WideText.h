#pragma once

#include <cstdint>

#include "discovery/client/win32/LocalText.h"

// UTF-16 texts for the Windows side: joined names and URLs in LocalAlloc blocks, and BSTRs for
// what crosses into the browser or travels in a window message. Each operation leaves its out
// parameter untouched when it fails.
namespace orvdsc {

constexpr uint32_t ANSI_CODE_PAGE = 0;     // CP_ACP
constexpr uint32_t UTF8_CODE_PAGE = 65001; // CP_UTF8

// The strings of `strings` (ended by nullptr) joined in order into a new NUL-terminated block;
// an empty string for a list that holds only its end; empty when memory ran out.
LocalText<wchar_t> JoinWideStrings(const wchar_t* const* strings);

// `text` (NUL-terminated, in `codePage`) as a new BSTR in `out`: S_OK (0), E_OUTOFMEMORY, or
// the HRESULT of the conversion's error.
HresultCode MultiByteToBstr(const char* text, UniqueBstr& out, uint32_t codePage);

// MultiByteToBstr of UTF-8 text.
HresultCode Utf8ToBstr(const char* text, UniqueBstr& out);

// A BSTR copy of `text` in `out`: S_OK (0) or E_OUTOFMEMORY.
HresultCode AllocBstr(const wchar_t* text, UniqueBstr& out);

} // namespace orvdsc
