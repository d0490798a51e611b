#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "discovery/sources/ServiceLimits.h"
#include "discovery/sources/SourceCounters.h"

namespace orvdsc {

// Checks of the URLs that other protocols give for a device's pages. Their URLs are as untrusted
// as any answer: a record's URL is always rebuilt from the device's numeric address, a listed
// scheme, a port and a cleaned path, so no byte of it can leave an HTML attribute and no device
// can point the program at another host.

enum class UrlVerdict : uint8_t {
    Ok,
    SchemeNotListed, // not in the scheme list, or no valid scheme at all
    ForeignHost,     // a host other than the device's own address (names and IPv6 included)
    BadPort,         // port 0, out of range, or no default port for the scheme
    BadPath,         // control characters in the path
    TooLong,         // over the length bounds
    Malformed,       // not an absolute URL with an authority, or with user information
};

std::string_view UrlVerdictName(UrlVerdict verdict);

// Counts a refusal under its reason; Ok counts nothing.
void CountVerdict(SourceCounters& counters, UrlVerdict verdict);

// Whether a scheme may be shown: the client passes its scheme list here. An empty function
// allows "http" and "https" only.
using SchemeAllows = std::function<bool(std::string_view scheme)>;

bool SchemeIsAllowed(const SchemeAllows& allows, std::string_view scheme);

// A path fit for a URL: a leading '/' is added when missing, a fragment ('#' and what follows) is
// dropped, spaces, quotes, angle brackets, backticks, backslashes, braces, '|', '^', '%' not
// followed by two hex digits and bytes from 0x80 are percent-encoded. Control characters (below
// 0x20 and 0x7F) are refused: no device page has them, and they are what injection needs.
[[nodiscard]] UrlVerdict CleanPath(std::string_view raw, const ServiceLimits& limits,
                                   std::string& path);

// "scheme://A.B.C.D[:port]path". The port is left out for "http" on 80 and "https" on 443, as
// in the engine's URLs, so that the same page from two sources gives the same text.
std::string BuildServiceUrl(std::string_view scheme, uint32_t address, uint16_t port,
                            std::string_view path);

// The parts of a device URL that passed the checks.
struct DeviceUrl {
    std::string scheme; // as written, listed
    uint32_t address = 0;
    uint16_t port = 0;
    std::string path; // cleaned, with the query
};

// Parses an absolute URL that a device gave: scheme listed (compared as written), no user
// information, host the dotted quad of `deviceAddress` exactly, port given or the scheme's
// default (80 for http, 443 for https), path cleaned. Checks in that order.
[[nodiscard]] UrlVerdict ParseDeviceUrl(std::string_view url, uint32_t deviceAddress,
                                        const SchemeAllows& allows, const ServiceLimits& limits,
                                        DeviceUrl& parsed);

// Resolves `reference` against the absolute URL `base` as a browser would for the forms that
// device descriptions use: absolute URLs, "//host/path", "/path", "path" relative to the base's
// directory (dot segments removed), "?query" and the empty reference. Nothing when the base is
// not absolute or the result would exceed `maxLength`.
[[nodiscard]] std::optional<std::string>
ResolveUrlReference(std::string_view base, std::string_view reference, std::size_t maxLength);

// The address of a canonical dotted quad ("10.0.0.5": four decimal parts 0..255 without leading
// zeros), network byte order; nothing for any other text.
[[nodiscard]] std::optional<uint32_t> ParseDottedQuad(std::string_view text);

// "A.B.C.D" of an address in network byte order.
std::string DottedQuadText(uint32_t address);

// `text` cut at its first NUL and then at `maxBytes`, without splitting a UTF-8 sequence. The
// bytes are kept as they are otherwise: markup stays data for the renderer to escape.
std::string BoundedText(std::string_view text, std::size_t maxBytes);

} // namespace orvdsc
