#pragma once

#include <exdisp.h>
#include <mshtmhst.h>
#include <ole2.h>
#include <windows.h>

namespace orvdsc {

class SchemeList;

// The container of the WebBrowser control in the main window. One object gives the control its
// site interfaces (client site, in-place site and frame, the document host's UI handler) and
// receives its DWebBrowserEvents2. The faces are not reference counted: AddRef and Release
// return 1, and the object must outlive the control (create it for the whole process).
//
// It keeps the control's own user interface out of the way (no 3-D border, the program's own
// context menu, no merged menus or toolbars, no forwarded accelerators) and applies the link
// policy to every BeforeNavigate2: an "orvdsc:open," navigation is always cancelled, and the URL
// behind the prefix is posted to the main window as WMU_OPEN_URL (wParam 0, lParam a LocalAlloc
// UTF-16 copy that the receiver frees with LocalFree) when it comes from the main frame and its
// scheme is in the list. Main thread (single-threaded apartment) only.
class BrowserHost final : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IDocHostUIHandler,
                          public IOleInPlaceFrame,
                          public IDispatch {
  public:
    // `schemes` must outlive the host.
    explicit BrowserHost(const SchemeList& schemes);
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    // Creates the control in `mainWindow`, in-place active over its client area, and connects
    // its events. The first failing HRESULT is returned and leaves the host without a control.
    [[nodiscard]] HRESULT CreateBrowser(HWND mainWindow);
    // Disconnects the events, closes the control without saving and releases it.
    void CloseBrowser();
    // Sets the control's width and height; nothing without a control.
    void ResizeBrowser(int width, int height);
    // Runs an HTML command (CGID_MSHTML group) when the control reports it enabled.
    void ExecBrowserCommand(DWORD commandId);

    // The control's IOleObject (no reference added); nullptr before creation and after close.
    IOleObject* Browser() const { return browser; }
    // The control's IWebBrowser2 with a reference for the caller, or nullptr.
    IWebBrowser2* WebBrowser() const;
    // The window the host posts to and gives the control as its frame.
    HWND MainWindow() const { return mainWindow; }

    // IUnknown, the same on every face.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override;
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override;
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

    // IOleWindow, shared by the in-place site and the frame.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                               IOleInPlaceUIWindow** document, RECT* position,
                                               RECT* clip, OLEINPLACEFRAMEINFO* info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) override;
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;

    // IDocHostUIHandler
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD kind, POINT* point, IUnknown* commandTarget,
                                              IDispatch* object) override;
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD kind, IOleInPlaceActiveObject* active,
                                     IOleCommandTarget* commandTarget, IOleInPlaceFrame* frame,
                                     IOleInPlaceUIWindow* document) override;
    HRESULT STDMETHODCALLTYPE HideUI() override;
    HRESULT STDMETHODCALLTYPE UpdateUI() override;
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override; // also the frame's
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window,
                                           BOOL frameWindow) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message, const GUID* group,
                                                   DWORD commandId) override;
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget* target,
                                            IDropTarget** replacement) override;
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override;
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD translate, LPWSTR url,
                                           LPWSTR* translated) override;
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject* object,
                                               IDataObject** filtered) override;

    // IOleInPlaceUIWindow and IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT border) override;
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* active,
                                              LPCOLESTR name) override;
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU menu, LPOLEMENUGROUPWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU menu, HOLEMENU shared, HWND activeObject) override;
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU menu) override;
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message, WORD commandId) override;

    // IDispatch: the DWebBrowserEvents2 sink
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

  private:
    [[nodiscard]] HRESULT AttachBrowser();
    [[nodiscard]] HRESULT ConnectBrowserEvents();
    void DisconnectBrowserEvents();
    // BeforeNavigate2: the link policy on the navigation's URL.
    void InterceptOpenLink(DISPPARAMS& params);
    // True when `frame` is the control itself rather than a frame inside its page.
    bool IsTopLevel(IDispatch* frame) const;
    void ShowHostContextMenu(const POINT* point, IUnknown* commandTarget);
    void FixDialogIcon(DWORD commandId);

    const SchemeList& schemes;
    IOleObject* browser = nullptr;
    HWND mainWindow = nullptr;
    DWORD advisedCookie = 0;
};

} // namespace orvdsc
