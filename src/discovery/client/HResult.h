#pragma once

#include <cstdint>

// Results at the boundary between the portable program logic and the window shell: the page
// operations, the resource protocol and its sink. The values are the COM result codes of the
// same meaning, so that a Windows shell hands them to the browser control and back unchanged:
// 0 and 1 are successes, values with the top bit set are failures. The names have their own
// HR_ prefix because the Windows headers define the usual ones as macros.
namespace orvdsc {

using HResult = int32_t;

constexpr HResult HR_OK = 0;
constexpr HResult HR_FALSE = 1;
constexpr HResult HR_NOTIMPL = static_cast<HResult>(0x80004001u);
constexpr HResult HR_NOINTERFACE = static_cast<HResult>(0x80004002u);
constexpr HResult HR_FAIL = static_cast<HResult>(0x80004005u);
constexpr HResult HR_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
constexpr HResult HR_INVALIDARG = static_cast<HResult>(0x80070057u);
constexpr HResult HR_RESOURCE_NOT_FOUND = static_cast<HResult>(0x800C0005u);

constexpr bool Succeeded(HResult result) {
    return result >= 0;
}
constexpr bool Failed(HResult result) {
    return result < 0;
}

} // namespace orvdsc
