// The "orvdsc" protocol as URL Moniker drives it: registered as a namespace handler of this
// process, bound through asynchronous URL monikers, and the factory's COM rules on their own.
#include "discovery/client/ContentStore.h"
#include "discovery/client/win32/ProtocolFactory.h"
#include "windows/win32/MonikerBind.h"

#include <gtest/gtest.h>

#include <string>

namespace orvdsc::test {
namespace {

// Counts OnRootPageServed calls, so each test can check which requests count as serving the root
// page.
class CountingListener : public RootPageListener {
  public:
    void OnRootPageServed() override { ++served; }
    int served = 0;
};

// Returns the bytes of resource `name` in the "content" group, or an empty string when there is
// none. Callers assert non-empty, so a missing resource cannot pass as an empty body.
std::string ContentBytes(const ContentStore& store, const char* name) {
    uint32_t size = 0;
    const unsigned char* data = store.FindResourceData("content", name, size);
    return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

class ProtocolBind : public ::testing::Test {
  protected:
    // Runs once for the suite. It enters the single-threaded apartment that BindUrl needs and
    // registers the factory for this process. The store, listener and factory are allocated and
    // never freed, so they outlive every bind in the suite.
    static void SetUpTestSuite() {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        store = new ContentStore(GetProgramContent());
        listener = new CountingListener;
        factory = new ProtocolFactory(*store, listener);
        ASSERT_EQ(RegisterResourceProtocol(*factory), S_OK);
    }

    static ContentStore* store;
    static CountingListener* listener;
    static ProtocolFactory* factory;
};
ContentStore* ProtocolBind::store = nullptr;
CountingListener* ProtocolBind::listener = nullptr;
ProtocolFactory* ProtocolBind::factory = nullptr;

TEST_F(ProtocolBind, ServesPagesWithTheirMimeTypeBeforeTheData) {
    struct Case {
        const wchar_t* url;
        const char* content;
        const wchar_t* mime;
        int rootServed;
    };
    // The expected results: the scheme and keyword match in any case. "res,NAME" is served from
    // the content resource "lib." plus the lower-case name, so SPINNER gives lib.spinner. Only the
    // root URLs count as serving the root page.
    const Case cases[] = {
        {L"orvdsc:root", "root", L"text/html", 1},
        {L"ORVDSC:ROOT", "root", L"text/html", 1},
        {L"orvdsc:res,spinner", "lib.spinner", L"image/gif", 0},
        {L"orvdsc:res,SPINNER", "lib.spinner", L"image/gif", 0},
        {L"orvdsc:res,notfound", "lib.notfound", L"text/html", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "URL index " << (&c - cases));
        // Read before each bind, so the difference below is 1 only for a root URL.
        const int before = listener->served;
        const test::BindOutcome outcome = test::BindUrl(c.url);
        ASSERT_TRUE(outcome.stopped);
        EXPECT_EQ(outcome.stopResult, S_OK);
        EXPECT_EQ(outcome.mimeType, c.mime);
        // Requires BINDSTATUS_MIMETYPEAVAILABLE before the first OnDataAvailable.
        EXPECT_TRUE(outcome.mimeBeforeData);
        const std::string expected = ContentBytes(*store, c.content);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(outcome.body, expected);
        EXPECT_EQ(listener->served - before, c.rootServed);
    }
}

TEST_F(ProtocolBind, FailedRequestsEndWithTheirCodesAndServeNothing) {
    struct Case {
        const wchar_t* url;
        HRESULT code;
    };
    // The expected results: an unknown keyword gives INET_E_RESOURCE_NOT_FOUND. A hyphen, an
    // encoded slash, "rootx" and an open link give E_INVALIDARG. A well-formed name with no
    // resource, including an empty one, gives E_OUTOFMEMORY.
    const Case cases[] = {
        {L"orvdsc:404", INET_E_RESOURCE_NOT_FOUND},
        {L"orvdsc:res,spin-ner", E_INVALIDARG},
        {L"orvdsc:res,..%2Fx", E_INVALIDARG},
        {L"orvdsc:res,nothing", E_OUTOFMEMORY},
        {L"orvdsc:res,", E_OUTOFMEMORY},
        {L"orvdsc:rootx", E_INVALIDARG},
        {L"orvdsc:open,http://127.0.0.1:8080/", E_INVALIDARG},
    };
    // Taken once for the whole table: no failed request may count as serving the root page.
    const int before = listener->served;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "URL index " << (&c - cases));
        const test::BindOutcome outcome = test::BindUrl(c.url);
        // URL Moniker reports the protocol's code through OnStopBinding, or already from
        // BindToStorage when the protocol failed inside the first Start.
        const HRESULT reported = outcome.stopped ? outcome.stopResult : outcome.bindCall;
        EXPECT_EQ(reported, c.code) << std::hex << reported;
        // A failed request must deliver no bytes at all.
        EXPECT_TRUE(outcome.body.empty());
    }
    EXPECT_EQ(listener->served, before);
}

TEST(ProtocolFactoryRules, CountsNothingAndAggregatesOnlyAsInnerUnknown) {
    ContentStore store(GetProgramContent());
    ProtocolFactory factory(store, nullptr);
    // AddRef and Release both return 1, so the factory is not reference counted and can live on
    // the stack.
    EXPECT_EQ(factory.AddRef(), 1u);
    EXPECT_EQ(factory.Release(), 1u);

    // An outer object that counts the references mirrored on it.
    struct Outer : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override { return --refs; }
        ULONG refs = 1;
    } outer;

    // Set to a non-null value first, so the test sees CreateInstance clear it on failure.
    void* object = reinterpret_cast<void*>(1);
    // When aggregated, any interface other than IID_IUnknown is refused with E_FAIL, and the outer
    // count stays at 1.
    EXPECT_EQ(factory.CreateInstance(&outer, IID_IInternetProtocol, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(outer.refs, 1u);

    // The inner unknown's interfaces forward AddRef and Release to the outer, so the outer count
    // goes 1 to 2 and back to 1.
    ASSERT_EQ(factory.CreateInstance(&outer, IID_IUnknown, &object), S_OK);
    auto* inner = static_cast<IUnknown*>(object);
    IInternetProtocol* protocol = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IInternetProtocol, reinterpret_cast<void**>(&protocol)),
              S_OK);
    EXPECT_EQ(outer.refs, 2u);
    protocol->Release();
    EXPECT_EQ(outer.refs, 1u);
    // The outer count is then expected to fall from 1 to 0 as well.
    inner->Release(); // the inner object's own reference: frees it
    EXPECT_EQ(outer.refs, 0u);

    // Not aggregated: an ordinary counted object; unknown interfaces are refused.
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(factory.CreateInstance(nullptr, IID_IInternetProtocolRoot, &object), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
}

TEST(ProtocolFactoryRules, ReadsTheBodyInChunksThenReportsTheEnd) {
    ContentStore store(GetProgramContent());
    ProtocolFactory factory(store, nullptr);
    IInternetProtocol* protocol = nullptr;
    ASSERT_EQ(
        factory.CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&protocol)),
        S_OK);
    // A sink that accepts everything.
    struct Sink : IInternetProtocolSink {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE Switch(PROTOCOLDATA*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE ReportProgress(ULONG, LPCWSTR) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE ReportData(DWORD, ULONG, ULONG) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE ReportResult(HRESULT, DWORD, LPCWSTR) override { return S_OK; }
    } sink;
    // With a sink that accepts everything, Start succeeds at once, so Read can follow directly.
    ASSERT_EQ(protocol->Start(L"orvdsc:res,notfound", &sink, nullptr, 0, 0), S_OK);
    const std::string expected = ContentBytes(store, "lib.notfound");
    std::string body;
    char chunk[100];
    ULONG done = 0;
    // Each S_OK read must give min(100, remaining) bytes: a 250-byte body reads 100, 100, 50, then
    // the call at the end returns another code with done at 0.
    while (protocol->Read(chunk, sizeof chunk, &done) == S_OK) {
        ASSERT_EQ(done, std::min<std::size_t>(100, expected.size() - body.size()));
        body.append(chunk, done);
    }
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(body, expected);
    // The protocol was handed out with one reference, so this Release brings it to 0.
    EXPECT_EQ(protocol->Release(), 0u);
}

} // namespace
} // namespace orvdsc::test
