#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/sources/ServiceLimits.h"

namespace orvdsc {

// What the program reads from a UPnP device description: the root device's fields, each cut at
// the field bound (URLs at the URL bound), white space around them removed. Everything is still
// the device's own text: URLs must go through the URL checks before use.
struct DeviceDescription {
    struct Icon {
        std::string mimeType;
        unsigned width = 0;
        std::string url;
    };
    std::string udn;
    std::string friendlyName;
    std::string deviceType;
    std::string presentationUrl; // as written, possibly relative
    std::string urlBase;         // as written; empty when the description has none
    std::vector<Icon> icons;     // at most 16, in document order
};

// Parses a description document of at most `limits.maxDescription` bytes. Nothing when it is
// larger, is no XML, or has no root element "root" with a "device" in it. The parser loads no
// external entity or DTD and substitutes no entity beyond the predefined ones.
[[nodiscard]] std::optional<DeviceDescription> ParseDeviceDescription(std::string_view document,
                                                                      const ServiceLimits& limits);

// The icon to show: the first PNG no wider than 128 pixels, else the first PNG, else the first
// icon; nothing when there is none.
const DeviceDescription::Icon* PreferredIcon(const DeviceDescription& description);

} // namespace orvdsc
