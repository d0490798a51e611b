// The client site, in-place site and frame faces of BrowserHost: the control is embedded in the
// main window, sized to its client area, and gets no menus, borders or active object.
#include "discovery/client/win32/BrowserHost.h"

namespace orvdsc {

// E_NOTIMPL: nothing of the control is ever saved.
HRESULT BrowserHost::SaveObject() {
    return E_NOTIMPL;
}

HRESULT BrowserHost::GetMoniker(DWORD, DWORD, IMoniker**) {
    return E_NOTIMPL;
}

// There is no container; the out pointer is cleared so the caller never reads a stale value.
HRESULT BrowserHost::GetContainer(IOleContainer** container) {
    if (container != nullptr) {
        *container = nullptr;
    }
    return E_NOINTERFACE;
}

HRESULT BrowserHost::ShowObject() {
    return S_OK;
}

HRESULT BrowserHost::OnShowWindow(BOOL) {
    return E_NOTIMPL;
}

HRESULT BrowserHost::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

// Both the in-place site and the frame report the main window, which becomes the control's parent.
HRESULT BrowserHost::GetWindow(HWND* window) {
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = mainWindow;
    return S_OK;
}

HRESULT BrowserHost::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

// S_OK lets the control activate in place, as the OLEIVERB_SHOW in AttachBrowser needs.
HRESULT BrowserHost::CanInPlaceActivate() {
    return S_OK;
}

HRESULT BrowserHost::OnInPlaceActivate() {
    return S_OK;
}

HRESULT BrowserHost::OnUIActivate() {
    return S_OK;
}

// The host itself is the frame, and a null document means there is no separate document window.
// Zero accelerator entries leave the control no keys for the frame to translate.
HRESULT BrowserHost::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                      RECT*, RECT*, OLEINPLACEFRAMEINFO* info) {
    if (frame != nullptr) {
        *frame = static_cast<IOleInPlaceFrame*>(this);
    }
    if (document != nullptr) {
        *document = nullptr;
    }
    if (info != nullptr) {
        info->fMDIApp = FALSE;
        info->hwndFrame = mainWindow;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

HRESULT BrowserHost::Scroll(SIZE) {
    return E_NOTIMPL;
}

HRESULT BrowserHost::OnUIDeactivate(BOOL) {
    return S_OK;
}

HRESULT BrowserHost::OnInPlaceDeactivate() {
    return S_OK;
}

HRESULT BrowserHost::DiscardUndoState() {
    return E_NOTIMPL;
}

HRESULT BrowserHost::DeactivateAndUndo() {
    return E_NOTIMPL;
}

// Applies the new rectangle as both position and clip. Returns E_UNEXPECTED when there is no
// control, before creation or after close.
HRESULT BrowserHost::OnPosRectChange(LPCRECT position) {
    if (browser == nullptr) {
        return E_UNEXPECTED;
    }
    IOleInPlaceObject* object = nullptr;
    HRESULT result =
        browser->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&object));
    if (FAILED(result)) {
        return result;
    }
    result = object->SetObjectRects(position, position);
    object->Release();
    return result;
}

HRESULT BrowserHost::GetBorder(LPRECT) {
    return E_NOTIMPL;
}

HRESULT BrowserHost::RequestBorderSpace(LPCBORDERWIDTHS) {
    return E_NOTIMPL;
}

HRESULT BrowserHost::SetBorderSpace(LPCBORDERWIDTHS) {
    return E_NOTIMPL;
}

// The active object is not kept, so no key is ever forwarded to the control.
HRESULT BrowserHost::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) {
    return S_OK;
}

HRESULT BrowserHost::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) {
    return E_NOTIMPL;
}

// S_OK without any change, so the main window keeps its own menu.
HRESULT BrowserHost::SetMenu(HMENU, HOLEMENU, HWND) {
    return S_OK;
}

HRESULT BrowserHost::RemoveMenus(HMENU) {
    return E_NOTIMPL;
}

// Status text from the control is accepted and dropped.
HRESULT BrowserHost::SetStatusText(LPCOLESTR) {
    return S_OK;
}

// E_NOTIMPL: the frame translates no accelerators for the control.
HRESULT BrowserHost::TranslateAccelerator(LPMSG, WORD) {
    return E_NOTIMPL;
}

} // namespace orvdsc
