/*
 * Checks that the header's types, declared without windows.h, match the system's own BSTR and
 * HRESULT. It also supplies the two deleters.
 */
#include "discovery/client/win32/LocalText.h"

#include <type_traits>
#include <windows.h>
// These build on windows.h.
#include <oleauto.h>

namespace orvdsc {

static_assert(std::is_same_v<BSTR, wchar_t*>);
static_assert(std::is_same_v<HRESULT, long> && sizeof(HRESULT) == sizeof(HresultCode));

void LocalFreeDeleter::operator()(void* block) const noexcept {
    LocalFree(block);
}

void BstrDeleter::operator()(wchar_t* bstr) const noexcept {
    SysFreeString(bstr);
}

} // namespace orvdsc
