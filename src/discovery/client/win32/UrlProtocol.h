#pragma once

#include "discovery/client/ResourceProtocol.h"

#include <urlmon.h>
#include <windows.h>

namespace orvdsc {

// One request of the "orvdsc" scheme as URL Moniker sees it: an IInternetProtocol over the
// portable ResourceProtocol. Everything is reported synchronously inside Start (MIME type with
// BINDSTATUS_MIMETYPEAVAILABLE first, since URL Moniker reads only after it, then all data, then
// the result); Read hands the body out. Created by ProtocolFactory, possibly aggregated: with an
// outer object, IUnknown requests go to it and every reference is mirrored on it (no reference
// is held on it). Freed by its last Release. Main thread (single-threaded apartment) only.
class UrlProtocol final : public IInternetProtocol {
  public:
    // A new object with no reference; `outer` may be null.
    UrlProtocol(const ContentStore& content, RootPageListener* listener, IUnknown* outer);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Start(LPCWSTR url, IInternetProtocolSink* sink,
                                    IInternetBindInfo* bindInfo, DWORD flags,
                                    HANDLE_PTR reserved) override;
    HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA* data) override;
    HRESULT STDMETHODCALLTYPE Abort(HRESULT reason, DWORD options) override;
    HRESULT STDMETHODCALLTYPE Terminate(DWORD options) override;
    HRESULT STDMETHODCALLTYPE Suspend() override;
    HRESULT STDMETHODCALLTYPE Resume() override;

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* done) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE LockRequest(DWORD options) override;
    HRESULT STDMETHODCALLTYPE UnlockRequest() override;

    // Sets the reference count (1 for an aggregated object handed out as its inner unknown).
    void SetInitialReference(ULONG count) { refCount = count; }
    // Frees an object that was never handed out, without touching the outer object.
    void Discard() { delete this; }

  private:
    ~UrlProtocol() = default;

    ULONG refCount = 0;
    IUnknown* outer;
    ResourceProtocol protocol;
};

} // namespace orvdsc
