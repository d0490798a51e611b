/*
 * Converts between UTF-8 and UTF-16 with the platform's code-page calls. Each direction makes two
 * passes: the first returns the needed length, and the second fills a string of exactly that
 * length.
 */
#include "client/win32/Utf16.h"

#include <windows.h>

namespace orvdsc::test {

std::wstring WideFromUtf8(const std::string& text) {
    const int count =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // The input length is passed explicitly, so no terminator is added or counted, and zero bytes
    // inside the text are converted like any other character.
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
    const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        count, nullptr, nullptr);
    return narrow;
}

} // namespace orvdsc::test
