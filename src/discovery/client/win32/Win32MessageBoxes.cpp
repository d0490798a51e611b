/*
 * Wraps the system's FormatMessageW and MessageBoxW to expand insert patterns, show boxes whose
 * UTF-8 text is converted to UTF-16, and fetch system error text. Each FormatMessageW result is a
 * LocalAlloc block that is copied into a std::wstring and then freed.
 */
#include "discovery/client/win32/Win32MessageBoxes.h"

#include "discovery/client/win32/WideConversion.h"

#include <windows.h>

namespace orvdsc {

namespace {

// Takes over a block that FormatMessageW allocated.
std::wstring TakeFormatted(wchar_t* block, DWORD length) {
    std::wstring text(block, length);
    LocalFree(block);
    return text;
}

} // namespace

std::optional<std::wstring> FormatWithInserts(const std::wstring& pattern,
                                              const std::vector<std::wstring>& inserts) {
    // The inserts go in as an array of string pointers, which stay valid while `inserts` lives
    // through the call. With no inserts, a null array is passed.
    std::vector<DWORD_PTR> arguments;
    arguments.reserve(inserts.size());
    for (const std::wstring& insert : inserts) {
        arguments.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
    }
    wchar_t* block = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
        pattern.c_str(), 0, 0, reinterpret_cast<wchar_t*>(&block), 0,
        reinterpret_cast<va_list*>(arguments.empty() ? nullptr : arguments.data()));
    // FormatMessageW returns 0 for an empty result as well as for an error. So an empty pattern
    // yields an empty string, while any other zero result means the pattern was refused.
    if (length == 0 || block == nullptr) {
        if (block != nullptr) {
            LocalFree(block);
        }
        if (pattern.empty()) {
            return std::wstring();
        }
        return std::nullopt;
    }
    return TakeFormatted(block, length);
}

int Win32MessageBoxes::ShowMessageBox(bool owned, const std::string& text,
                                      const std::string& caption, uint32_t boxType) {
    // The box has an owner only when `owned` is set and SetOwner has given a window. The temporary
    // wide strings live until the call ends, so their c_str pointers stay valid.
    return MessageBoxW(owned ? owner : nullptr, WideFromUtf8(text).c_str(),
                       WideFromUtf8(caption).c_str(), boxType);
}

std::optional<std::string> Win32MessageBoxes::SystemErrorText(HResult code) {
    wchar_t* block = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&block), 0, nullptr);
    if (length == 0 || block == nullptr) {
        if (block != nullptr) {
            LocalFree(block);
        }
        return std::nullopt;
    }
    std::wstring text = TakeFormatted(block, length);
    // Trailing CR and LF characters are trimmed before conversion.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) {
        text.pop_back();
    }
    return Utf8FromWide(text);
}

} // namespace orvdsc
