// Answers as any sender may shape them: the checks, the parsed list and the endpoint built
// from an accepted one (URL and refresh) must hold for every input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "discovery/engine/Datagram.h"
#include "discovery/engine/Endpoint.h"

namespace {

class FuzzEndpoint : public orvdsc::Endpoint {
  public:
    using Endpoint::Endpoint;
    void OnAdded() override {}
    void OnChanged() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1379) {
        return 0; // the engine never receives more
    }
    std::vector<char> buffer(data, data + size);
    buffer.push_back('\x7F'); // the spare byte receives the NUL
    orvdsc::AttrList list = nullptr;
    uint32_t port = 0;
    if (!orvdsc::ParseResponse(buffer.data(), static_cast<uint32_t>(size), list, port)) {
        if (list != nullptr) {
            std::abort();
        }
        return 0;
    }
    const char* version = orvdsc::AttrListValue(list, "_dp_vers");
    if (orvdsc::AttrListFind(list, "port") == nullptr || version == nullptr ||
        std::strcmp(version, "1") != 0) {
        std::abort();
    }
    // A copy of the list, parsed again from the same bytes, drives a refresh.
    std::vector<char> again(data, data + size);
    again.push_back('\0');
    orvdsc::AttrList second = nullptr;
    uint32_t secondPort = 0;
    // The same bytes parse the same way a second time.
    if (!orvdsc::ParseResponse(again.data(), static_cast<uint32_t>(size), second, secondPort) ||
        secondPort != port) {
        std::abort();
    }
    FuzzEndpoint endpoint(list, 0x0100007Fu, port);
    if (endpoint.url == nullptr || endpoint.scheme == nullptr ||
        endpoint.url[std::strlen(endpoint.url) - 1] != '/') {
        std::abort();
    }
    endpoint.UpdateAttributes(second); // equal lists: the caller keeps its list
    orvdsc::AttrListFree(second);
    endpoint.HasClass("printer");
    return 0;
}
