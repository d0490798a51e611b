#pragma once

#include <cstdint>

#include "discovery/client/win32/LocalText.h"

// The program's own resources and string table on Windows, looked up in the module that the
// process was started from. Types and names are matched without regard to case, as the
// system's look-up matches them; a numeric id is written "#1". Nothing here shows anything to
// the user: a failure is an empty result.
namespace orvdsc {

// String-table entry `id` as a new NUL-terminated UTF-16 block of any length; empty when the
// entry is absent or empty, or memory ran out.
LocalText<wchar_t> LoadStringAlloc(uint32_t id);

// The resource's bytes where they lie in the loaded module (valid for the life of the
// process, nothing to release) with their count in `size`; nullptr with `size` unchanged when
// there is no such resource.
const unsigned char* FindResourceData(const wchar_t* type, const wchar_t* name, uint32_t& size);

// The resource as a new NUL-terminated UTF-16 text of size / 2 characters (a trailing odd byte
// is overwritten by the terminator); empty when it is absent or memory ran out.
LocalText<wchar_t> LoadResourceText(const wchar_t* type, const wchar_t* name);

// The same with 8-bit type and name, the resource as a new NUL-terminated 8-bit text.
LocalText<char> LoadResourceTextA(const char* type, const char* name);

} // namespace orvdsc
