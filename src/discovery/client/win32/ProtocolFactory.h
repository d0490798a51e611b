#pragma once

#include "discovery/client/ResourceProtocol.h"

#include <urlmon.h>
#include <windows.h>

namespace orvdsc {

// The class id under which the "orvdsc" namespace handler is registered for this process only
// (never written to the registry).
// {2F6A8C13-D94E-47B1-8E5C-03A7B9D2E461}
constexpr CLSID CLSID_ORVDSC_PROTOCOL = {
    0x2F6A8C13, 0xD94E, 0x47B1, {0x8E, 0x5C, 0x03, 0xA7, 0xB9, 0xD2, 0xE4, 0x61}};

// Makes one UrlProtocol per request of the "orvdsc" scheme. Lives as long as the process (or at
// least as long as its registration); AddRef and Release count nothing. CreateInstance supports
// aggregation as URL Moniker uses it: with an outer object only IID_IUnknown is handed out.
class ProtocolFactory final : public IClassFactory {
  public:
    // `content` and `listener` (may be null) must outlive the factory and every request.
    ProtocolFactory(const ContentStore& content, RootPageListener* listener);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  private:
    const ContentStore& content;
    RootPageListener* listener;
};

// Registers `factory` with URL Moniker as the temporary namespace handler of "orvdsc" for this
// process. Call after OLE was initialised; the registration lasts until the process ends.
[[nodiscard]] HRESULT RegisterResourceProtocol(ProtocolFactory& factory);

} // namespace orvdsc
