// The DWebBrowserEvents2 sink face of BrowserHost: BeforeNavigate2 applies the link policy, so
// that an "orvdsc:open," link never navigates the control and opens its URL outside it.
#include "discovery/client/win32/BrowserHost.h"

#include "discovery/client/LinkPolicy.h"
#include "discovery/client/WindowMessages.h"

#include <exdispid.h>

#include <string>

namespace orvdsc {

namespace {

// BeforeNavigate2's arguments arrive in reverse order.
constexpr UINT ARG_CANCEL = 0;
constexpr UINT ARG_URL = 5;
constexpr UINT ARG_FRAME = 6;
constexpr UINT ARGUMENT_COUNT = 7;

std::string Utf8(const wchar_t* text, UINT length) {
    if (length == 0) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr,
                        nullptr);
    return result;
}

// `text` as a new NUL-terminated UTF-16 block from LocalAlloc; nullptr when memory ran out.
wchar_t* LocalWideCopy(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    auto* block = static_cast<wchar_t*>(
        LocalAlloc(LMEM_FIXED, (static_cast<std::size_t>(length) + 1) * sizeof(wchar_t)));
    if (block == nullptr) {
        return nullptr;
    }
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), block, length);
    block[length] = L'\0';
    return block;
}

// The VARIANT that a by-reference argument points to, or the argument itself.
const VARIANT* Referenced(const VARIANT& argument) {
    if (V_VT(&argument) == (VT_BYREF | VT_VARIANT)) {
        return V_VARIANTREF(&argument);
    }
    return &argument;
}

} // namespace

HRESULT BrowserHost::GetTypeInfoCount(UINT*) {
    return E_NOTIMPL;
}

HRESULT BrowserHost::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

HRESULT BrowserHost::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return S_OK;
}

HRESULT BrowserHost::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                            EXCEPINFO*, UINT*) {
    if (member != DISPID_BEFORENAVIGATE2) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (params != nullptr && params->cArgs >= ARGUMENT_COUNT && params->rgvarg != nullptr) {
        InterceptOpenLink(*params);
    }
    return S_OK;
}

bool BrowserHost::IsTopLevel(IDispatch* frame) const {
    if (frame == nullptr || browser == nullptr) {
        return false;
    }
    IUnknown* frameIdentity = nullptr;
    IUnknown* browserIdentity = nullptr;
    const bool same =
        SUCCEEDED(frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&frameIdentity))) &&
        SUCCEEDED(
            browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&browserIdentity))) &&
        frameIdentity == browserIdentity;
    if (frameIdentity != nullptr) {
        frameIdentity->Release();
    }
    if (browserIdentity != nullptr) {
        browserIdentity->Release();
    }
    return same;
}

void BrowserHost::InterceptOpenLink(DISPPARAMS& params) {
    const VARIANT* url = Referenced(params.rgvarg[ARG_URL]);
    if (V_VT(url) != VT_BSTR || V_BSTR(url) == nullptr) {
        return;
    }
    const std::string uri = Utf8(V_BSTR(url), SysStringLen(V_BSTR(url)));
    const VARIANT* frame = Referenced(params.rgvarg[ARG_FRAME]);
    LinkNavigation navigation;
    navigation.uri = uri;
    // The control's event does not tell a click from a script; every navigation of the page
    // itself counts as the user's, and frames inside the page never open anything.
    navigation.linkClicked = true;
    navigation.userGesture = true;
    navigation.mainFrame = V_VT(frame) == VT_DISPATCH && IsTopLevel(V_DISPATCH(frame));
    const LinkDecision decision = DecideLink(navigation, schemes);
    if (!decision.cancel) {
        return;
    }
    if (decision.open) {
        const WindowMessage message = WindowMessage::OpenUrl(*decision.open);
        wchar_t* copy = LocalWideCopy(message.Url());
        if (copy != nullptr &&
            !PostMessageW(mainWindow, message.Number(), 0, reinterpret_cast<LPARAM>(copy))) {
            LocalFree(copy);
        }
    }
    // Cancelled also when the copy or the post failed: the control never goes there.
    VARIANT& cancel = params.rgvarg[ARG_CANCEL];
    if (V_VT(&cancel) == (VT_BYREF | VT_BOOL) && V_BOOLREF(&cancel) != nullptr) {
        *V_BOOLREF(&cancel) = VARIANT_TRUE;
    }
}

} // namespace orvdsc
