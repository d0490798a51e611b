#pragma once

#include <cstdint>
#include <string>

#include "text/AttrList.h"

namespace orvdsc {

// One device that a responder announces: its fields and the answer datagram made from them
// once, so that answering costs one send.
class DeviceRecord {
  public:
    // Longest answer that a client with the default buffer accepts.
    static constexpr uint32_t MAX_ANSWER_LENGTH = 1379;

    DeviceRecord() = default;
    DeviceRecord(DeviceRecord&& other) noexcept;
    DeviceRecord& operator=(DeviceRecord&& other) noexcept;
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;
    ~DeviceRecord();

    // Makes the device from query-string fields such as "port=8080&scheme=https&class=printer",
    // announced from `sourceAddress` (network order; 0: the responder's own socket). "port" must
    // be present once; "_dp_vers=1" is added when the fields carry no "_dp_vers". Returns 0, 8
    // for missing or repeated "port", 9 for malformed text, 4 when the answer would be longer
    // than MAX_ANSWER_LENGTH, 7 when memory ran out.
    [[nodiscard]] int Define(const char* fields, uint32_t sourceAddress);

    // True when a query with these fields is meant for this device: it names no "class", or
    // one of the device's classes.
    bool Matches(AttrList queryFields) const;

    const std::string& Answer() const { return answer; }
    uint32_t SourceAddress() const { return sourceAddress; }
    AttrList Fields() const { return fields; }

  private:
    AttrList fields = nullptr;
    std::string answer;
    uint32_t sourceAddress = 0;
};

} // namespace orvdsc
