// The document host's UI handler face of BrowserHost: no 3-D border, the program's own context
// menu instead of the control's, no menus or toolbars of the control, keys left to the control.
#include "discovery/client/win32/BrowserHost.h"

namespace orvdsc {

namespace {

constexpr WORD PAGE_MENU = 1;
constexpr UINT ABOUT_COMMAND = 2221;

} // namespace

HRESULT BrowserHost::ShowContextMenu(DWORD, POINT* point, IUnknown* commandTarget, IDispatch*) {
    ShowHostContextMenu(point, commandTarget);
    return S_OK; // the control never shows its own menu
}

void BrowserHost::ShowHostContextMenu(const POINT* point, IUnknown* commandTarget) {
    if (point == nullptr || commandTarget == nullptr) {
        return;
    }
    IOleWindow* documentWindow = nullptr;
    if (FAILED(commandTarget->QueryInterface(IID_IOleWindow,
                                             reinterpret_cast<void**>(&documentWindow)))) {
        return;
    }
    HWND owner = nullptr;
    if (FAILED(documentWindow->GetWindow(&owner)) || owner == nullptr) {
        documentWindow->Release();
        return;
    }
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(PAGE_MENU));
    HMENU popup = menu != nullptr ? GetSubMenu(menu, 0) : nullptr;
    if (popup != nullptr) {
        const UINT chosen = static_cast<UINT>(TrackPopupMenu(
            popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, point->x, point->y, 0, owner, nullptr));
        if (chosen == ABOUT_COMMAND) {
            // Opened by the main window once this menu has closed.
            PostMessageW(mainWindow, WM_COMMAND, ABOUT_COMMAND, 0);
        } else if (chosen != 0) {
            ExecBrowserCommand(chosen);
        }
    }
    if (menu != nullptr) {
        DestroyMenu(menu);
    }
    documentWindow->Release();
}

HRESULT BrowserHost::GetHostInfo(DOCHOSTUIINFO* info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    // cbSize stays as the caller set it: the structure's layout is the caller's to state (a
    // fixed 32-bit size would cut into the pointer fields of the 64-bit layout).
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

HRESULT BrowserHost::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                            IOleInPlaceUIWindow*) {
    return S_OK;
}

HRESULT BrowserHost::HideUI() {
    return S_OK;
}

HRESULT BrowserHost::UpdateUI() {
    return S_OK;
}

HRESULT BrowserHost::EnableModeless(BOOL) {
    return S_OK;
}

HRESULT BrowserHost::OnDocWindowActivate(BOOL) {
    return S_OK;
}

HRESULT BrowserHost::OnFrameWindowActivate(BOOL) {
    return S_OK;
}

HRESULT BrowserHost::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
    return S_OK;
}

HRESULT BrowserHost::TranslateAccelerator(LPMSG, const GUID*, DWORD) {
    return S_FALSE;
}

HRESULT BrowserHost::GetOptionKeyPath(LPOLESTR*, DWORD) {
    return S_FALSE;
}

HRESULT BrowserHost::GetDropTarget(IDropTarget*, IDropTarget**) {
    return S_FALSE;
}

HRESULT BrowserHost::GetExternal(IDispatch** external) {
    if (external != nullptr) {
        *external = nullptr;
    }
    return S_FALSE;
}

HRESULT BrowserHost::TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) {
    if (translated != nullptr) {
        *translated = nullptr;
    }
    return S_FALSE;
}

HRESULT BrowserHost::FilterDataObject(IDataObject*, IDataObject** filtered) {
    if (filtered != nullptr) {
        *filtered = nullptr;
    }
    return S_FALSE;
}

} // namespace orvdsc
