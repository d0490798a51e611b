// Queries as any sender may shape them, judged by the device side.
#include <cstdint>
#include <vector>

#include "discovery/device/QueryCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1379) {
        return 0;
    }
    std::vector<char> buffer(data, data + size);
    buffer.push_back('\0');
    orvdsc::QueryInfo info;
    // Any verdict will do; what counts is that no input makes the check misbehave.
    static_cast<void>(orvdsc::CheckQuery(buffer.data(), static_cast<uint32_t>(size), 1175, info));
    return 0;
}
