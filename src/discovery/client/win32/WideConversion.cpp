/*
 * Converts between UTF-8 and UTF-16 with the system's converters. Each conversion takes two
 * passes: one sizes the result and one fills it.
 */
#include "discovery/client/win32/WideConversion.h"

#include <windows.h>

namespace orvdsc {

std::wstring WideFromUtf8(std::string_view text) {
    // Empty input returns early because a zero-length conversion reports failure. Lengths are
    // passed explicitly, so no terminator is counted or written; the string object supplies its
    // own.
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    // A sizing failure also gives an empty result rather than an error.
    if (count <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), count);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (count <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), count, nullptr, nullptr);
    return narrow;
}

} // namespace orvdsc
