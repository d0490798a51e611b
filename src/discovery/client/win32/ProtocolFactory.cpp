/*
 * Serves the "orvdsc" scheme as a class factory registered with URL Moniker for this process. Each
 * CreateInstance call makes a new UrlProtocol that shares the factory's content store and
 * listener. The factory is not reference-counted, so its owner controls its lifetime and must keep
 * it alive while the registration stands.
 */
#include "discovery/client/win32/ProtocolFactory.h"

#include "discovery/client/win32/UrlProtocol.h"

#include <new>

namespace orvdsc {

ProtocolFactory::ProtocolFactory(const ContentStore& store, RootPageListener* rootListener)
    : content(store), listener(rootListener) {}

HRESULT ProtocolFactory::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Returns a fixed 1 and never frees the object, because its owner holds it by value.
ULONG ProtocolFactory::AddRef() {
    return 1;
}

ULONG ProtocolFactory::Release() {
    return 1;
}

HRESULT ProtocolFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    auto* protocol = new (std::nothrow) UrlProtocol(content, listener, outer);
    if (protocol == nullptr) {
        return E_OUTOFMEMORY;
    }
    // When aggregated, the outer object may ask only for the inner IUnknown. Any other request
    // discards the new object and fails.
    if (outer != nullptr) {
        // Aggregated: the caller gets the inner object with the one reference it owns.
        if (!IsEqualIID(iid, IID_IUnknown)) {
            protocol->Discard();
            return E_FAIL;
        }
        protocol->SetInitialReference(1);
        *out = static_cast<IInternetProtocol*>(protocol);
        return S_OK;
    }
    // This AddRef keeps the object alive through the QueryInterface call, whether that call
    // succeeds or fails.
    protocol->AddRef();
    const HRESULT result = protocol->QueryInterface(iid, out);
    protocol->Release(); // the QueryInterface reference remains, or the object is freed
    return result;
}

HRESULT ProtocolFactory::LockServer(BOOL) {
    return S_OK;
}

HRESULT RegisterResourceProtocol(ProtocolFactory& factory) {
    IInternetSession* session = nullptr;
    HRESULT result = CoInternetGetSession(0, &session, 0);
    if (FAILED(result)) {
        return result;
    }
    if (session == nullptr) {
        return E_FAIL;
    }
    // The session takes its own hold on the factory, so the session reference can be dropped here.
    // A null pattern list covers every URL of the scheme.
    result = session->RegisterNameSpace(&factory, CLSID_ORVDSC_PROTOCOL, L"orvdsc", 0, nullptr, 0);
    session->Release();
    return result;
}

} // namespace orvdsc
