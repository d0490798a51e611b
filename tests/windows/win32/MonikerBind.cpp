/*
 * Runs one asynchronous URL-moniker download for tests and gathers what its callbacks report into
 * a BindOutcome. BindUrl creates the moniker and an asynchronous bind context that carries a
 * BindCallback on its own stack. It then starts BindToStorage for an IStream and pumps this
 * thread's messages until OnStopBinding sets stopped or the deadline passes. The callback writes
 * through a reference into the caller's outcome: the MIME type and whether it preceded any data,
 * the bytes drained from the stream, and the final result.
 */
#include "windows/win32/MonikerBind.h"

namespace orvdsc::test {

namespace {

// Lives on BindUrl's stack: AddRef and Release only move a counter and never delete, so its
// lifetime is the enclosing scope, not the COM references.
class BindCallback final : public IBindStatusCallback {
  public:
    explicit BindCallback(BindOutcome& result) : outcome(result) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IBindStatusCallback)) {
            *out = static_cast<IBindStatusCallback*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG status, LPCWSTR text) override {
        if (status == BINDSTATUS_MIMETYPEAVAILABLE && text != nullptr) {
            outcome.mimeType = text;
            // True only when no OnDataAvailable came first; a later MIME report overwrites both
            // fields.
            outcome.mimeBeforeData = !sawData;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR) override {
        outcome.stopResult = result;
        outcome.stopped = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override {
        *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA;
        // cbSize is kept because the caller's BINDINFO may be larger or smaller than this
        // header's, and only that many bytes are zeroed.
        const ULONG size = info->cbSize;
        ZeroMemory(info, size);
        info->cbSize = size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*,
                                              STGMEDIUM* medium) override {
        // Set before the stream check, so a data notification without a usable stream still counts
        // as data for mimeBeforeData.
        sawData = true;
        if (medium == nullptr || medium->tymed != TYMED_ISTREAM || medium->pstm == nullptr) {
            return S_OK;
        }
        char chunk[4096];
        ULONG read = 0;
        HRESULT result;
        // Reads until Read stops returning S_OK or reads nothing. Bytes from a final call that
        // ends with another code are still appended, since the append comes before the test.
        do {
            read = 0;
            result = medium->pstm->Read(chunk, sizeof chunk, &read);
            outcome.body.append(chunk, read);
        } while (result == S_OK && read > 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  private:
    BindOutcome& outcome;
    ULONG refs = 1;
    bool sawData = false;
};

} // namespace

BindOutcome BindUrl(const wchar_t* url, DWORD deadlineMs) {
    BindOutcome outcome;
    BindCallback callback(outcome);
    IMoniker* moniker = nullptr;
    // Each step stores its HRESULT in bindCall, so a failure before the bind starts leaves stopped
    // false with that code in bindCall.
    outcome.bindCall = CreateURLMonikerEx(nullptr, url, &moniker, URL_MK_UNIFORM);
    if (FAILED(outcome.bindCall)) {
        return outcome;
    }
    IBindCtx* context = nullptr;
    outcome.bindCall = CreateAsyncBindCtx(0, &callback, nullptr, &context);
    if (FAILED(outcome.bindCall)) {
        moniker->Release();
        return outcome;
    }
    IStream* stream = nullptr;
    outcome.bindCall =
        moniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
    // A stream handed back directly is released unread; body is filled only through
    // OnDataAvailable.
    if (stream != nullptr) {
        stream->Release();
    }
    // Only a started bind is waited for; otherwise the outcome returns at once with the bind's
    // code.
    if (SUCCEEDED(outcome.bindCall) || outcome.bindCall == MK_S_ASYNCHRONOUS) {
        PumpUntil([&] { return outcome.stopped; }, deadlineMs);
    }
    // The context holds the callback, and both are released before BindUrl returns and the stack
    // callback goes away.
    context->Release();
    moniker->Release();
    return outcome;
}

} // namespace orvdsc::test
