/*
 * Serves one request of the program's URL scheme from resources linked into the program. Start
 * classifies the URL, has LoadProtocolResource find the MIME text and the body under the derived
 * name, then reports MIME type, full data and result to the sink in one synchronous burst before
 * telling the listener. The body pointer and size stay on the object, so Read can copy successive
 * chunks after Start returns.
 */
#include "discovery/client/ResourceProtocol.h"

#include "discovery/client/ContentStore.h"
#include "text/Ascii.h"

#include <algorithm>
#include <cstring>

namespace orvdsc {

ResourceProtocol::ResourceProtocol(const ContentStore& store, RootPageListener* rootListener)
    : content(store), listener(rootListener) {}

HResult ResourceProtocol::Start(std::string_view url, ProtocolSink& sink) {
    std::string_view name;
    std::string_view prefix;
    bool rootPage = false;
    if (ascii::StartsWithNoCase(url, "orvdsc:res,")) {
        // 11 is the length of "orvdsc:res,", so for "orvdsc:res,Logo" the name is "Logo" and the
        // looked-up resource is "lib.Logo".
        name = url.substr(11);
        prefix = "lib.";
    } else if (ascii::EqualNoCase(url, "orvdsc:root")) {
        // The root page has an empty prefix, so its resource name is "root" itself.
        name = "root";
        rootPage = true;
    } else if (ascii::EqualNoCase(url, "orvdsc:404")) {
        return sink.ReportResult(HR_RESOURCE_NOT_FOUND, PROTOCOL_NOT_FOUND_ERROR, nullptr);
    } else {
        // The sink's own answer is dropped; the caller gets HR_INVALIDARG whatever it returned.
        static_cast<void>(sink.ReportResult(HR_INVALIDARG, 0, nullptr));
        return HR_INVALIDARG;
    }

    std::string mime;
    HResult loaded = LoadProtocolResource(name, prefix, mime);
    if (Failed(loaded)) {
        static_cast<void>(sink.ReportResult(loaded, 0, nullptr));
        return loaded;
    }
    // Read starts at the body's first byte.
    position = 0;

    HResult result = sink.ReportProgress(BINDSTATUS_MIMETYPEAVAILABLE, mime);
    if (Succeeded(result)) {
        result = sink.ReportData(BSCF_ALL_DATA, size, size);
    }
    if (Succeeded(result)) {
        result = sink.ReportResult(HR_OK, 0, nullptr);
    }
    if (Failed(result)) {
        return result;
    }
    // Set only after all three reports succeeded, so MimeType() stays empty after any failed
    // Start.
    mimeType = std::move(mime);
    if (listener != nullptr) {
        if (rootPage) {
            listener->OnRootPageServed();
        } else {
            listener->OnResourceServed(url);
        }
    }
    return HR_OK;
}

HResult ResourceProtocol::LoadProtocolResource(std::string_view name, std::string_view prefix,
                                               std::string& mime) {
    // Names are letters and digits only, so that no URL can reach a resource outside the
    // protocol's library (the "lib." prefix) or form a name with separators.
    if (!std::all_of(name.begin(), name.end(), ascii::IsAlnum)) {
        // An empty name passes (all_of over nothing is true), so "orvdsc:res," looks up the
        // resource "lib.".
        return HR_INVALIDARG;
    }
    std::string resourceName;
    resourceName.reserve(prefix.size() + name.size());
    resourceName.append(prefix).append(name);

    std::optional<std::string> mimeText = content.LoadResourceText("mime", resourceName);
    if (!mimeText) {
        // A missing MIME resource is reported as HR_OUTOFMEMORY; it is checked before the body, so
        // body and size stay unchanged.
        return HR_OUTOFMEMORY;
    }
    uint32_t found = 0;
    const unsigned char* data = content.FindResourceData("content", resourceName, found);
    if (data == nullptr) {
        return HR_FAIL;
    }
    body = data;
    size = found;
    mime = std::move(*mimeText);
    return HR_OK;
}

HResult ResourceProtocol::Read(void* buffer, uint32_t count, uint32_t& done) {
    // position never passes size, so this cannot wrap; with size 10 and count 4 the reads give 4,
    // 4, 2, then 0 with HR_FALSE.
    uint32_t left = size - position;
    uint32_t n = std::min(count, left);
    done = n;
    if (n == 0) {
        return HR_FALSE;
    }
    std::memcpy(buffer, body + position, n);
    position += n;
    return HR_OK;
}

} // namespace orvdsc
