#pragma once

#include <cstdint>

// Results at the boundary between the portable program logic and the window shell: the page
// operations, the resource protocol and its sink. They keep the meaning and the values that the
// browser side of the program has always used, so that the logic above reads the same on every
// platform: 0 and 1 are successes, values with the top bit set are failures.
namespace orvdsc {

using HResult = int32_t;

constexpr HResult S_OK = 0;
constexpr HResult S_FALSE = 1;
constexpr HResult E_NOTIMPL = static_cast<HResult>(0x80004001u);
constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
constexpr HResult INET_E_RESOURCE_NOT_FOUND = static_cast<HResult>(0x800C0005u);

constexpr bool Succeeded(HResult result) {
    return result >= 0;
}
constexpr bool Failed(HResult result) {
    return result < 0;
}

} // namespace orvdsc
