/*
 * Creates, sizes, drives and closes the WebBrowser control that BrowserHost embeds. CreateBrowser
 * gets the class factory and makes the IOleObject. AttachBrowser then sets the host as client
 * site, marks the object contained, shows it in place over the main window's client area and
 * connects the event sink; any failure releases the control. CloseBrowser reverses this by
 * unadvising, closing and releasing. Resizing and HTML commands go through interfaces that are
 * queried for each call and released at once.
 */
#include "discovery/client/win32/BrowserHost.h"

#include <exdispid.h>

namespace orvdsc {

namespace {

// The container name that SetHostNames gives the control.
constexpr wchar_t CONTAINER_NAME[] = L"DISCOVERY";
// The two command ids that FixDialogIcon acts on, in the HTML command group below.
constexpr DWORD IDM_FIND_COMMAND = 67;
constexpr DWORD IDM_PRINTPREVIEW_COMMAND = 2003;
// CGID_MSHTML, the HTML document's command group (mingw's uuid library does not define it).
constexpr GUID HTML_COMMAND_GROUP = {
    0xDE4BA900, 0x59CA, 0x11CF, {0x95, 0x92, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

} // namespace

BrowserHost::BrowserHost(const SchemeList& schemeList) : schemes(schemeList) {}

HRESULT BrowserHost::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    // Every face returns this same object, cast to the matching base. DWebBrowserEvents2 is
    // answered with the IDispatch face because the sink receives its events through Invoke.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
        *out = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceSite)) {
        *out = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(iid, IID_IDocHostUIHandler)) {
        *out = static_cast<IDocHostUIHandler*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceFrame)) {
        *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
        *out = static_cast<IDispatch*>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

// No counting: the host's lifetime never depends on the control's references.
ULONG BrowserHost::AddRef() {
    return 1;
}

ULONG BrowserHost::Release() {
    return 1;
}

HRESULT BrowserHost::CreateBrowser(HWND window) {
    mainWindow = window;
    IClassFactory* factory = nullptr;
    HRESULT result =
        CoGetClassObject(CLSID_WebBrowser, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, nullptr,
                         IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(result)) {
        return result;
    }
    // A null factory reported with success is still treated as a failure.
    if (factory == nullptr) {
        return E_FAIL;
    }
    IOleObject* object = nullptr;
    result = factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object));
    // The factory is released whether or not the instance was made.
    factory->Release();
    if (FAILED(result)) {
        return result;
    }
    // Set before AttachBrowser, because attaching and the site methods read it.
    browser = object;
    result = AttachBrowser();
    if (FAILED(result)) {
        // The partly attached control is dropped, so Browser() returns nullptr after any failed
        // creation.
        browser->Release();
        browser = nullptr;
    }
    return result;
}

HRESULT BrowserHost::AttachBrowser() {
    HRESULT result = browser->SetClientSite(static_cast<IOleClientSite*>(this));
    if (FAILED(result)) {
        return result;
    }
    result = browser->SetHostNames(CONTAINER_NAME, nullptr);
    if (FAILED(result)) {
        return result;
    }
    // OleSetContainedObject marks the control as embedded in this container.
    result = OleSetContainedObject(browser, TRUE);
    if (FAILED(result)) {
        return result;
    }
    RECT area{};
    GetClientRect(mainWindow, &area);
    // Index -1 with the main window as parent activates the control in place over the client
    // rectangle.
    result = browser->DoVerb(OLEIVERB_SHOW, nullptr, static_cast<IOleClientSite*>(this), -1,
                             mainWindow, &area);
    if (FAILED(result)) {
        return result;
    }
    IWebBrowser2* control = nullptr;
    result = browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control));
    if (FAILED(result)) {
        return result;
    }
    control->put_Left(area.left);
    control->put_Top(area.top);
    // right and bottom are the width and height, because GetClientRect gives left and top as zero.
    control->put_Width(area.right);
    control->put_Height(area.bottom);
    result = ConnectBrowserEvents();
    control->Release();
    return result;
}

HRESULT BrowserHost::ConnectBrowserEvents() {
    IConnectionPointContainer* container = nullptr;
    HRESULT result = browser->QueryInterface(IID_IConnectionPointContainer,
                                             reinterpret_cast<void**>(&container));
    if (FAILED(result)) {
        return result;
    }
    IConnectionPoint* point = nullptr;
    result = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point);
    if (SUCCEEDED(result)) {
        // Reset before Advise, so a cookie still zero afterwards counts as a failed connection and
        // yields E_FAIL.
        advisedCookie = 0;
        point->Advise(static_cast<IDispatch*>(this), &advisedCookie);
        point->Release();
        result = advisedCookie == 0 ? E_FAIL : S_OK;
    }
    container->Release();
    return result;
}

void BrowserHost::DisconnectBrowserEvents() {
    IConnectionPointContainer* container = nullptr;
    if (FAILED(browser->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(&container)))) {
        return;
    }
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
        // Uses the cookie stored by ConnectBrowserEvents; only CloseBrowser calls this, after
        // checking browser.
        point->Unadvise(advisedCookie);
        point->Release();
    }
    container->Release();
    advisedCookie = 0;
}

void BrowserHost::CloseBrowser() {
    if (browser == nullptr) {
        return;
    }
    // Events are disconnected first, so no event reaches the host while the control closes.
    DisconnectBrowserEvents();
    browser->Close(OLECLOSE_NOSAVE);
    browser->Release();
    browser = nullptr;
}

IWebBrowser2* BrowserHost::WebBrowser() const {
    IWebBrowser2* control = nullptr;
    // The reference is added by QueryInterface, and the caller must Release it.
    if (browser == nullptr ||
        FAILED(browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control)))) {
        return nullptr;
    }
    return control;
}

void BrowserHost::ResizeBrowser(int width, int height) {
    IWebBrowser2* control = WebBrowser();
    if (control == nullptr) {
        return;
    }
    control->put_Width(width);
    control->put_Height(height);
    control->Release();
}

void BrowserHost::ExecBrowserCommand(DWORD commandId) {
    IOleCommandTarget* target = nullptr;
    if (browser == nullptr ||
        FAILED(browser->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)))) {
        return;
    }
    OLECMD command{commandId, 0};
    // A command the control reports disabled is not run, and the icon is changed only after Exec
    // succeeds.
    if (SUCCEEDED(target->QueryStatus(&HTML_COMMAND_GROUP, 1, &command, nullptr)) &&
        (command.cmdf & OLECMDF_ENABLED) != 0 &&
        SUCCEEDED(target->Exec(&HTML_COMMAND_GROUP, commandId, OLECMDEXECOPT_DODEFAULT, nullptr,
                               nullptr))) {
        FixDialogIcon(commandId);
    }
    target->Release();
}

// The find dialog and the print preview stay open and active after the command; they get the
// program's icon in their caption.
void BrowserHost::FixDialogIcon(DWORD commandId) {
    // Any other command leaves the active window alone.
    if (commandId != IDM_FIND_COMMAND && commandId != IDM_PRINTPREVIEW_COMMAND) {
        return;
    }
    HWND active = GetActiveWindow();
    DWORD process = 0;
    // Only a window of this process is changed; a zero thread id means the lookup failed.
    if (active == nullptr || GetWindowThreadProcessId(active, &process) == 0 ||
        process != GetCurrentProcessId()) {
        return;
    }
    // Icon resource 1 of the executable; LoadIconW returns a shared icon that needs no destroy.
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (icon != nullptr) {
        SendMessageW(active, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
}

} // namespace orvdsc
