// The WebBrowser control hosted in a hidden window: created, sited, in-place activated and
// advised; its navigations reach the "orvdsc" protocol, and "orvdsc:open," links are cancelled
// and handed to the main window as WMU_OPEN_URL. Wine has no HTML engine, so a user's click is
// played by calling the event sink as the control calls it for BeforeNavigate2.
#include "discovery/client/win32/BrowserHost.h"
#include "discovery/client/ContentStore.h"
#include "discovery/client/SchemeList.h"
#include "discovery/client/WindowMessages.h"
#include "discovery/client/WindowServices.h"
#include "discovery/client/win32/DomPageOperations.h"
#include "discovery/client/win32/ProtocolFactory.h"
#include "discovery/client/win32/WideConversion.h"
#include "discovery/client/win32/Win32Poster.h"
#include "windows/win32/MonikerBind.h"

#include <exdispid.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

// The URL opener at the end of WMU_OPEN_URL: records what it was asked to open.
class RecordingOpener : public UrlOpener {
  public:
    void OpenUrl(const std::string& url) override { opened.push_back(WideFromUtf8(url)); }
    std::vector<std::wstring> opened;
};

RecordingOpener opener;
std::vector<std::wstring>& openedUrls = opener.opened; // the URLs that reached the opener

// Generous: Wine's control sometimes takes several seconds for its first navigations.
constexpr DWORD NAVIGATION_DEADLINE_MS = 30000;

// Takes the private messages back as the program's window procedure does (TakePostedMessage,
// which also frees their blocks) and hands an open to the opener, as the window logic does.
LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsPrivateMessage(message)) {
        const WindowMessage posted = TakePostedMessage(message, wParam, lParam);
        if (posted.Number() == WMU_OPEN_URL) {
            opener.OpenUrl(posted.Url());
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The protocol factory with a count of the requests it was asked for.
class CountingFactory final : public IClassFactory {
  public:
    explicit CountingFactory(ProtocolFactory& target) : inner(target) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        ++requests;
        return inner.CreateInstance(outer, iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override { return inner.LockServer(lock); }

    int requests = 0;

  private:
    ProtocolFactory& inner;
};

class CountingListener : public RootPageListener {
  public:
    void OnRootPageServed() override { ++served; }
    int served = 0;
};

// Some other frame's dispatch object: any object that is not the control.
class OtherFrame final : public IDispatch {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
};

// Calls the sink as the control does for BeforeNavigate2 of `url` in `frame`; the Cancel flag
// it leaves.
VARIANT_BOOL FireBeforeNavigate2(IDispatch& sink, IDispatch* frame, const wchar_t* url) {
    VARIANT urlValue, flags, target, postData, headers;
    VariantInit(&urlValue);
    V_VT(&urlValue) = VT_BSTR;
    V_BSTR(&urlValue) = SysAllocString(url);
    for (VARIANT* empty : {&flags, &target, &postData, &headers}) {
        VariantInit(empty);
    }
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[7];
    V_VT(&args[6]) = VT_DISPATCH;
    V_DISPATCH(&args[6]) = frame;
    VARIANT* references[] = {&urlValue, &flags, &target, &postData, &headers};
    for (int i = 0; i < 5; ++i) {
        V_VT(&args[5 - i]) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&args[5 - i]) = references[i];
    }
    V_VT(&args[0]) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&args[0]) = &cancel;
    DISPPARAMS params{args, nullptr, 7, 0};
    EXPECT_EQ(sink.Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                          nullptr, nullptr),
              S_OK);
    VariantClear(&urlValue);
    return cancel;
}

class HostedBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        static ProtocolFactory protocols(store, &listener);
        static CountingFactory counting(protocols);
        factory = &counting;
        static bool registered = false;
        if (!registered) {
            IInternetSession* session = nullptr;
            ASSERT_EQ(CoInternetGetSession(0, &session, 0), S_OK);
            ASSERT_EQ(session->RegisterNameSpace(factory, CLSID_ORVDSC_PROTOCOL, L"orvdsc", 0,
                                                 nullptr, 0),
                      S_OK);
            session->Release();
            registered = true;
        }
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = RecordingWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"BrowserHostTestWindow";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                                 480, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(host.CreateBrowser(window), S_OK);
        ASSERT_NE(host.Browser(), nullptr);
        openedUrls.clear();
    }
    void TearDown() override {
        host.CloseBrowser();
        EXPECT_EQ(host.Browser(), nullptr);
        if (window != nullptr) {
            DestroyWindow(window);
        }
        // COM stays initialised: the protocol's registration lives as long as the apartment.
    }

    HRESULT Navigate(const wchar_t* url) {
        IWebBrowser2* control = host.WebBrowser();
        if (control == nullptr) {
            return E_NOINTERFACE;
        }
        VARIANT target;
        VariantInit(&target);
        V_VT(&target) = VT_BSTR;
        V_BSTR(&target) = SysAllocString(url);
        const HRESULT result = control->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
        VariantClear(&target);
        control->Release();
        return result;
    }

    static ContentStore store;
    static CountingListener listener;
    SchemeList schemes{store};
    BrowserHost host{schemes};
    CountingFactory* factory = nullptr;
    HWND window = nullptr;
};
ContentStore HostedBrowser::store{GetProgramContent()};
CountingListener HostedBrowser::listener;

TEST_F(HostedBrowser, NavigatingToTheStartPageReachesTheProtocol) {
    const int before = listener.served;
    ASSERT_EQ(Navigate(L"orvdsc:root"), S_OK);
    EXPECT_TRUE(test::PumpUntil([&] { return listener.served > before; }, NAVIGATION_DEADLINE_MS));
    EXPECT_TRUE(openedUrls.empty());
}

TEST_F(HostedBrowser, OpenLinksAreCancelledAndOpenedOnlyFromTheMainFrame) {
    IWebBrowser2* control = host.WebBrowser();
    ASSERT_NE(control, nullptr);
    OtherFrame subframe;
    struct Case {
        const char* what;
        bool mainFrame;
        const wchar_t* url;
        bool cancelled;
        const wchar_t* opened; // nullptr: nothing opened
    };
    const Case cases[] = {
        {"open link", true, L"orvdsc:open,http://127.0.0.1:8080/", true, L"http://127.0.0.1:8080/"},
        {"prefix in capitals, URL kept as it is", true, L"ORVDSC:Open,https://127.0.0.1/a%20b?x=1",
         true, L"https://127.0.0.1/a%20b?x=1"},
        {"characters beyond ASCII and beyond the BMP", true,
         L"orvdsc:open,http://127.0.0.1/\u00e4\u20ac\U0001F600", true,
         L"http://127.0.0.1/\u00e4\u20ac\U0001F600"},
        {"open link in a subframe", false, L"orvdsc:open,http://127.0.0.1:8080/", true, nullptr},
        {"scheme not in the list", true, L"orvdsc:open,file:///c:/windows/", true, nullptr},
        {"the bare prefix: no scheme", true, L"orvdsc:open,", true, nullptr},
        {"start page", true, L"orvdsc:root", false, nullptr},
        {"resource", false, L"orvdsc:res,spinner", false, nullptr},
    };
    IDispatch& sink = *static_cast<IDispatch*>(&host);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openedUrls.clear();
        const VARIANT_BOOL cancel = FireBeforeNavigate2(
            sink, c.mainFrame ? static_cast<IDispatch*>(control) : &subframe, c.url);
        EXPECT_EQ(cancel, c.cancelled ? VARIANT_TRUE : VARIANT_FALSE);
        // Posted, never sent: the window sees the message only from its queue.
        EXPECT_TRUE(openedUrls.empty());
        MSG message;
        while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        if (c.opened != nullptr) {
            ASSERT_EQ(openedUrls.size(), 1u);
            EXPECT_EQ(openedUrls[0], c.opened);
        } else {
            EXPECT_TRUE(openedUrls.empty());
        }
    }
    control->Release();
}

TEST_F(HostedBrowser, TheControlCoversTheClientAreaAndFollowsResizes) {
    IWebBrowser2* control = host.WebBrowser();
    ASSERT_NE(control, nullptr);
    RECT area{};
    GetClientRect(window, &area);
    long width = 0, height = 0;
    EXPECT_EQ(control->get_Width(&width), S_OK);
    EXPECT_EQ(control->get_Height(&height), S_OK);
    EXPECT_EQ(width, area.right);
    EXPECT_EQ(height, area.bottom);
    host.ResizeBrowser(321, 123);
    control->get_Width(&width);
    control->get_Height(&height);
    EXPECT_EQ(width, 321);
    EXPECT_EQ(height, 123);
    control->Release();
}

TEST_F(HostedBrowser, OtherEventsAreNotHandled) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    IDispatch& sink = *static_cast<IDispatch*>(&host);
    EXPECT_EQ(sink.Invoke(DISPID_NAVIGATECOMPLETE2, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr,
                          nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST_F(HostedBrowser, ANavigationToAnOpenLinkIsCancelledBeforeTheProtocol) {
    const int requests = factory->requests;
    ASSERT_EQ(Navigate(L"orvdsc:open,http://127.0.0.1:8080/"), S_OK);
    ASSERT_TRUE(test::PumpUntil([&] { return !openedUrls.empty(); }, NAVIGATION_DEADLINE_MS));
    EXPECT_EQ(openedUrls[0], L"http://127.0.0.1:8080/");
    EXPECT_EQ(factory->requests, requests);

    // The same control still serves its own pages afterwards: the protocol is asked then.
    const int served = listener.served;
    ASSERT_EQ(Navigate(L"orvdsc:root"), S_OK);
    EXPECT_TRUE(test::PumpUntil([&] { return listener.served > served; }, NAVIGATION_DEADLINE_MS));
    EXPECT_GT(factory->requests, requests);
}

// The host info keeps the size the caller stated and leaves the 64-bit layout's pointer fields
// alone: only the flags and the double-click behaviour are the host's to set.
TEST_F(HostedBrowser, HostInfoSetsTheFlagsAndKeepsTheCallersLayout) {
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof(DOCHOSTUIINFO);
    wchar_t css[] = L"css";
    wchar_t options[] = L"options";
    info.pchHostCss = css;
    info.pchHostNS = options;
    IDocHostUIHandler& handler = host;
    ASSERT_EQ(handler.GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.cbSize, sizeof(DOCHOSTUIINFO));
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(DOCHOSTUIFLAG_NO3DBORDER));
    EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
    EXPECT_EQ(info.pchHostCss, css);
    EXPECT_EQ(info.pchHostNS, options);
    EXPECT_EQ(handler.GetHostInfo(nullptr), E_POINTER);
}

// Wine has no HTML engine, so the control never has a document: the page operations must fail
// with an error and hand out nothing, while the ready state still answers.
TEST_F(HostedBrowser, PageOperationsWithoutADocumentFailAndChangeNothing) {
    DomPageOperations page(host);
    bool loading = false;
    EXPECT_EQ(page.QueryPageLoading(loading), S_OK);
    std::unique_ptr<EndpointElement> element;
    EXPECT_LT(page.CreateEndpointElement("ep1", "<b>x</b>", element), 0);
    EXPECT_EQ(element, nullptr);
    EXPECT_LT(page.RemoveElementById("intro_txt"), 0);
    EXPECT_LT(page.SetElementHtml("intro_txt", "<i>y</i>"), 0);
    EXPECT_EQ(page.NavigateTo("orvdsc:open,http://127.0.0.1:8080/"), S_OK);
    EXPECT_TRUE(test::PumpUntil([&] { return !openedUrls.empty(); }, NAVIGATION_DEADLINE_MS));
}

} // namespace
} // namespace orvdsc::test
