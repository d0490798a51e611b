/*
 * Carries WindowMessage strings across PostMessageW. Post converts the two UTF-8 parameters into
 * system allocations: a LocalAlloc block in lParam for WMU_OPEN_URL, and BSTRs in both parameters
 * for the other private messages. TakePostedMessage, on the window's thread, turns them back into
 * UTF-8 and frees them. The allocations belong to the posted message; if posting fails, Post frees
 * them itself.
 */
#include "discovery/client/win32/Win32Poster.h"

#include "discovery/client/win32/WideConversion.h"

#include <windows.h>

#include <oleauto.h>

#include <cwchar>

namespace orvdsc {

namespace {

// A BSTR of `text`, or null for an empty parameter; `failed` is set when memory ran out.
BSTR ToBstr(const std::string& text, bool& failed) {
    // Empty text travels as a null BSTR, which TakeBstr turns back into an empty string. `failed`
    // only ever goes from false to true, so one flag covers both parameters.
    if (text.empty()) {
        return nullptr;
    }
    const std::wstring wide = WideFromUtf8(text);
    BSTR bstr = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    failed = failed || bstr == nullptr;
    return bstr;
}

wchar_t* ToLocalBlock(const std::string& text, bool& failed) {
    // Unlike ToBstr, empty text still gets a block that holds only the terminator.
    const std::wstring wide = WideFromUtf8(text);
    auto* block =
        static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, (wide.size() + 1) * sizeof(wchar_t)));
    if (block == nullptr) {
        failed = true;
        return nullptr;
    }
    std::wmemcpy(block, wide.c_str(), wide.size() + 1);
    return block;
}

std::string TakeBstr(uintptr_t param) {
    BSTR bstr = reinterpret_cast<BSTR>(param);
    if (bstr == nullptr) {
        return {};
    }
    // The length comes from SysStringLen, not from a terminator.
    std::string text = Utf8FromWide(std::wstring_view(bstr, SysStringLen(bstr)));
    SysFreeString(bstr);
    return text;
}

std::string TakeLocalBlock(uintptr_t param) {
    auto* block = reinterpret_cast<wchar_t*>(param);
    if (block == nullptr) {
        return {};
    }
    // The block is read up to its terminator.
    std::string text = Utf8FromWide(block);
    LocalFree(block);
    return text;
}

} // namespace

bool IsPrivateMessage(uint32_t number) {
    return number == WMU_OPEN_URL || number == WMU_EP_REMOVED || number == WMU_EP_CHANGED ||
           number == WMU_EP_ADDED || number == WMU_NEW_SEARCH;
}

bool Win32Poster::Post(WindowMessage& message) {
    // The window is read atomically, so after SetWindow(nullptr) every post fails before anything
    // is converted.
    HWND target = window.load();
    if (target == nullptr) {
        return false;
    }
    bool failed = false;
    uintptr_t wParam = 0;
    uintptr_t lParam = 0;
    if (message.Number() == WMU_OPEN_URL) {
        lParam = reinterpret_cast<uintptr_t>(ToLocalBlock(message.LParam(), failed));
    } else {
        wParam = reinterpret_cast<uintptr_t>(ToBstr(message.WParam(), failed));
        lParam = reinterpret_cast<uintptr_t>(ToBstr(message.LParam(), failed));
    }
    if (!failed && PostMessageW(target, message.Number(), wParam, static_cast<LPARAM>(lParam))) {
        // On success the sender's message is emptied, since its strings now belong to the posted
        // message.
        message = WindowMessage();
        return true;
    }
    // Not posted: the converted copies are released here, the message stays with the sender.
    if (message.Number() == WMU_OPEN_URL) {
        // Taking the values back frees them, and the returned text is discarded.
        TakeLocalBlock(lParam);
    } else {
        TakeBstr(wParam);
        TakeBstr(lParam);
    }
    return false;
}

WindowMessage TakePostedMessage(uint32_t number, uintptr_t wParam, intptr_t lParam) {
    const auto second = static_cast<uintptr_t>(lParam);
    // The parameter layout must match Post's: lParam alone for WMU_OPEN_URL, and both parameters
    // as BSTRs otherwise.
    if (number == WMU_OPEN_URL) {
        return WindowMessage::FromParams(number, {}, TakeLocalBlock(second));
    }
    std::string first = TakeBstr(wParam);
    return WindowMessage::FromParams(number, std::move(first), TakeBstr(second));
}

} // namespace orvdsc
