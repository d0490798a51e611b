/*
 * Adapts the portable ResourceProtocol to URL Moniker's IInternetProtocol. Start converts the wide
 * URL to UTF-8 and wraps the caller's sink in a MonikerSink, which passes progress, data and
 * result reports on and turns progress text into UTF-16. Read forwards to the portable protocol
 * and reports how many bytes it copied; the other control and stream methods either succeed
 * without effect or return E_NOTIMPL. The reference count is kept locally, and when an outer
 * object is set, AddRef and Release also pass on to it.
 */
#include "discovery/client/win32/UrlProtocol.h"

#include <string>

namespace orvdsc {

namespace {

// The portable protocol's reports passed on to URL Moniker's sink, the MIME text as UTF-16.
class MonikerSink final : public ProtocolSink {
  public:
    explicit MonikerSink(IInternetProtocolSink* target) : sink(target) {}

    // A first call sizes the UTF-16 text and a second fills a string of that length. The length
    // excludes a terminator, so c_str supplies one. Empty text gives length 0 and an empty wide
    // string.
    HResult ReportProgress(uint32_t statusCode, const std::string& text) override {
        const int length =
            MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            length);
        return sink->ReportProgress(statusCode, wide.c_str());
    }
    HResult ReportData(uint32_t flags, uint32_t progress, uint32_t progressMax) override {
        return sink->ReportData(flags, progress, progressMax);
    }
    // The portable protocol's result text is dropped, and URL Moniker gets a null text.
    HResult ReportResult(HResult result, uint32_t error, const char*) override {
        return sink->ReportResult(result, error, nullptr);
    }

  private:
    IInternetProtocolSink* sink;
};

// An empty URL, from a caller that passed none.
std::string Utf8Url(LPCWSTR url) {
    if (url == nullptr) {
        return {};
    }
    // With length -1 the count includes the terminator, so a count of 1 means an empty URL. The
    // terminator is trimmed after conversion: for L"ab" the count is 3, a three-byte buffer is
    // filled, and the result is "ab".
    const int length = WideCharToMultiByte(CP_UTF8, 0, url, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, url, -1, text.data(), length, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}

} // namespace

UrlProtocol::UrlProtocol(const ContentStore& content, RootPageListener* listener,
                         IUnknown* outerObject)
    : outer(outerObject), protocol(content, listener) {}

HRESULT UrlProtocol::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    // On an aggregated object, an IUnknown request goes to the outer object, which gives the
    // aggregate one identity; otherwise this object is its own IUnknown.
    if (IsEqualIID(iid, IID_IUnknown)) {
        if (outer != nullptr) {
            return outer->QueryInterface(iid, out);
        }
        *out = static_cast<IInternetProtocol*>(this);
        ++refCount;
        return S_OK;
    }
    // Both protocol interfaces are served by this object. The local count and, when aggregated,
    // the outer count both rise, which matches Release lowering both.
    if (IsEqualIID(iid, IID_IInternetProtocolRoot) || IsEqualIID(iid, IID_IInternetProtocol)) {
        *out = static_cast<IInternetProtocol*>(this);
        ++refCount;
        if (outer != nullptr) {
            outer->AddRef();
        }
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG UrlProtocol::AddRef() {
    ++refCount;
    return outer != nullptr ? outer->AddRef() : refCount;
}

ULONG UrlProtocol::Release() {
    // The outer pointer is copied first because delete this may run before the outer object is
    // released.
    IUnknown* const outerObject = outer;
    const ULONG count = --refCount;
    if (count == 0) {
        delete this;
    }
    return outerObject != nullptr ? outerObject->Release() : count;
}

HRESULT UrlProtocol::Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo*, DWORD,
                           HANDLE_PTR) {
    if (sink == nullptr) {
        return E_INVALIDARG;
    }
    // The whole request runs inside this call, and the sink wrapper is destroyed when Start
    // returns.
    MonikerSink reports(sink);
    return protocol.Start(Utf8Url(url), reports);
}

HRESULT UrlProtocol::Continue(PROTOCOLDATA*) {
    return E_NOTIMPL;
}

HRESULT UrlProtocol::Abort(HRESULT, DWORD) {
    return E_NOTIMPL;
}

// Terminate, LockRequest and UnlockRequest succeed with nothing to release.
HRESULT UrlProtocol::Terminate(DWORD) {
    return S_OK;
}

HRESULT UrlProtocol::Suspend() {
    return E_NOTIMPL;
}

HRESULT UrlProtocol::Resume() {
    return E_NOTIMPL;
}

// A null `done` is accepted, and the copied count is then discarded.
HRESULT UrlProtocol::Read(void* buffer, ULONG count, ULONG* done) {
    uint32_t copied = 0;
    const HResult result = protocol.Read(buffer, count, copied);
    if (done != nullptr) {
        *done = copied;
    }
    return result;
}

HRESULT UrlProtocol::Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) {
    return E_NOTIMPL;
}

HRESULT UrlProtocol::LockRequest(DWORD) {
    return S_OK;
}

HRESULT UrlProtocol::UnlockRequest() {
    return S_OK;
}

} // namespace orvdsc
