/*
 * Checks and rewrites the URLs that devices report, so that a record's URL is rebuilt from checked
 * parts. ParseDeviceUrl splits an absolute URL and checks its scheme, host and port in turn. It
 * then hands the rest to CleanPath, which refuses control bytes and percent-encodes risky ones.
 * BuildServiceUrl puts scheme, dotted quad, port and path back together. ResolveUrlReference turns
 * the relative links of a description into absolute URLs, and ParseDottedQuad and DottedQuadText
 * convert addresses between text and network order.
 */
#include "discovery/sources/ServiceUrlCheck.h"

#include "text/Ascii.h"

#include <cstring>

namespace orvdsc {
namespace {

// The length of the scheme at the start of `text` ("http" of "http://..."), or 0 when the text
// does not start with a scheme followed by ':'.
std::size_t SchemeLength(std::string_view text) {
    if (text.empty() || !ascii::IsAlpha(text[0])) {
        return 0;
    }
    std::size_t i = 1;
    while (i < text.size() && (ascii::IsAlpha(text[i]) || ascii::IsDigit(text[i]) ||
                               text[i] == '+' || text[i] == '-' || text[i] == '.')) {
        ++i;
    }
    return i < text.size() && text[i] == ':' ? i : 0;
}

// These punctuation bytes and every byte from 0x80 up are encoded; other printable ASCII passes as
// is.
bool MustEncode(unsigned char c) {
    return c == ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' || c == '\\' ||
           c == '{' || c == '}' || c == '|' || c == '^' || c >= 0x80;
}

// Removes "." and ".." segments from an absolute path (no query).
std::string RemoveDotSegments(std::string_view path) {
    // Each step takes one segment together with its leading '/', so the input must begin with '/'.
    // Example: "/a/b/../c" splits into "/a", "/b", "/..", "/c" and gives "/a/c"; "/a/.." gives
    // "/".
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t end = path.find('/', i + 1);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view segment = path.substr(i, end - i); // begins with '/'
        if (segment == "/.") {
            // A final "/." or "/.." leaves the path ending in '/', as a directory.
            if (end == path.size()) {
                out += '/';
            }
        } else if (segment == "/..") {
            std::size_t last = out.rfind('/');
            // At the root there is no '/' to drop back to, so out becomes empty and "/../a" gives
            // "/a".
            out.erase(last == std::string::npos ? 0 : last);
            if (end == path.size()) {
                out += '/';
            }
        } else {
            out += segment;
        }
        i = end;
    }
    return out.empty() ? "/" : out;
}

// Splits "path?query#fragment" into the path and the rest from '?' on (fragment dropped).
void SplitPathQuery(std::string_view text, std::string_view& path, std::string_view& query) {
    // Example: "/d.xml?x=1#top" gives the path "/d.xml" and the query "?x=1".
    text = text.substr(0, text.find('#'));
    std::size_t mark = text.find('?');
    path = text.substr(0, mark);
    query = mark == std::string_view::npos ? std::string_view() : text.substr(mark);
}

std::string_view TrimSpace(std::string_view text) {
    auto space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<uint16_t> ParsePort(std::string_view digits) {
    // At most five digits keeps the value far inside uint32_t before the range check. Leading
    // zeros are allowed: "08080" is 8080.
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : digits) {
        if (!ascii::IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    // Port 0 and the values 65536 to 99999 are refused.
    if (value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

} // namespace

std::string_view UrlVerdictName(UrlVerdict verdict) {
    switch (verdict) {
    case UrlVerdict::Ok:
        return "ok";
    case UrlVerdict::SchemeNotListed:
        return "scheme not listed";
    case UrlVerdict::ForeignHost:
        return "another host";
    case UrlVerdict::BadPort:
        return "bad port";
    case UrlVerdict::BadPath:
        return "bad path";
    case UrlVerdict::TooLong:
        return "too long";
    case UrlVerdict::Malformed:
        return "malformed";
    }
    return "malformed";
}

void CountVerdict(SourceCounters& counters, UrlVerdict verdict) {
    switch (verdict) {
    case UrlVerdict::Ok:
        break;
    case UrlVerdict::SchemeNotListed:
        ++counters.schemeNotListed;
        break;
    case UrlVerdict::ForeignHost:
        ++counters.foreignHost;
        break;
    // BadPort, BadPath, TooLong and Malformed share the badUrl counter.
    default:
        ++counters.badUrl;
        break;
    }
}

bool SchemeIsAllowed(const SchemeAllows& allows, std::string_view scheme) {
    if (allows) {
        return allows(scheme);
    }
    // The default list compares exactly, so "HTTP" is refused unless a scheme function allows it.
    return scheme == "http" || scheme == "https";
}

UrlVerdict CleanPath(std::string_view raw, const ServiceLimits& limits, std::string& path) {
    // This first bound stops work on a huge input. The second bound, after encoding, catches
    // growth, since each encoded byte takes three.
    if (raw.size() > limits.maxPath) {
        return UrlVerdict::TooLong;
    }
    // The fragment is dropped only after the length check, so it still counts against maxPath.
    raw = raw.substr(0, raw.find('#'));
    std::string out;
    out.reserve(raw.size() + 1);
    // Examples: "" gives "/", and "?q=1" gives "/?q=1".
    if (raw.empty() || raw.front() != '/') {
        out += '/';
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
        auto c = static_cast<unsigned char>(raw[i]);
        if (c < 0x20 || c == 0x7F) {
            return UrlVerdict::BadPath;
        }
        // A '%' keeps its meaning only before two hex digits: "%41" stays, while "%zz" becomes
        // "%25zz".
        bool strayPercent = c == '%' && !(i + 2 < raw.size() && ascii::IsHexDigit(raw[i + 1]) &&
                                          ascii::IsHexDigit(raw[i + 2]));
        if (MustEncode(c) || strayPercent) {
            out += '%';
            // Two uppercase hex digits, high nibble first: a space becomes "%20".
            out += ascii::UpperHexDigit(c >> 4);
            out += ascii::UpperHexDigit(c & 0x0F);
        } else {
            out += static_cast<char>(c);
        }
    }
    // Example: with maxPath 1024, 400 spaces pass the first check but become 1200 bytes and are
    // refused here.
    if (out.size() > limits.maxPath) {
        return UrlVerdict::TooLong;
    }
    // `path` is written only on success; on a refusal it keeps its old value.
    path = std::move(out);
    return UrlVerdict::Ok;
}

std::string BuildServiceUrl(std::string_view scheme, uint32_t address, uint16_t port,
                            std::string_view path) {
    std::string url(scheme);
    url += "://";
    url += DottedQuadText(address);
    bool defaultPort = (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
    if (!defaultPort) {
        url += ':';
        url += std::to_string(port);
    }
    if (path.empty() || path.front() != '/') {
        url += '/';
    }
    url += path;
    return url;
}

UrlVerdict ParseDeviceUrl(std::string_view url, uint32_t deviceAddress, const SchemeAllows& allows,
                          const ServiceLimits& limits, DeviceUrl& parsed) {
    if (url.size() > limits.maxUrl) {
        return UrlVerdict::TooLong;
    }
    std::size_t schemeLength = SchemeLength(url);
    if (schemeLength == 0) {
        return UrlVerdict::Malformed;
    }
    std::string_view scheme = url.substr(0, schemeLength);
    if (!SchemeIsAllowed(allows, scheme)) {
        return UrlVerdict::SchemeNotListed;
    }
    std::string_view rest = url.substr(schemeLength + 1);
    if (rest.substr(0, 2) != "//") {
        return UrlVerdict::Malformed;
    }
    rest.remove_prefix(2);
    // The authority ends at the first '/', '?' or '#'. `rest` keeps that character, so a URL with
    // only a query gets its '/' from CleanPath.
    std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // User information, as in "user@host", is refused rather than parsed.
    if (authority.find('@') != std::string_view::npos) {
        return UrlVerdict::Malformed;
    }
    // A bracketed IPv6 literal can never equal the device's IPv4 address.
    if (!authority.empty() && authority.front() == '[') {
        return UrlVerdict::ForeignHost;
    }
    // Without a colon, npos makes `host` the whole authority. Names and other addresses both fail
    // the comparison and come out as ForeignHost.
    std::size_t colon = authority.rfind(':');
    std::string_view host = authority.substr(0, colon);
    std::optional<uint32_t> hostAddress = ParseDottedQuad(host);
    if (!hostAddress || *hostAddress != deviceAddress) {
        return UrlVerdict::ForeignHost;
    }
    uint16_t port = 0;
    std::string_view portText =
        colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
    if (!portText.empty()) {
        std::optional<uint16_t> given = ParsePort(portText);
        if (!given) {
            return UrlVerdict::BadPort;
        }
        port = *given;
    } else if (ascii::EqualNoCase(scheme, "http")) {
        port = 80;
    } else if (ascii::EqualNoCase(scheme, "https")) {
        port = 443;
    } else {
        return UrlVerdict::BadPort;
    }
    std::string path;
    UrlVerdict verdict = CleanPath(rest, limits, path);
    if (verdict != UrlVerdict::Ok) {
        return verdict;
    }
    parsed.scheme = std::string(scheme);
    parsed.address = deviceAddress;
    parsed.port = port;
    parsed.path = std::move(path);
    return UrlVerdict::Ok;
}

std::optional<std::string> ResolveUrlReference(std::string_view base, std::string_view reference,
                                               std::size_t maxLength) {
    // The length bound applies to the reference after trimming.
    reference = TrimSpace(reference);
    base = TrimSpace(base);
    if (reference.size() > maxLength) {
        return std::nullopt;
    }
    // A reference with its own scheme is returned unchanged; nothing here compares its host with
    // the base's.
    if (SchemeLength(reference) != 0) {
        return std::string(reference);
    }
    std::size_t baseScheme = SchemeLength(base);
    if (baseScheme == 0 || base.substr(baseScheme + 1, 2) != "//") {
        return std::nullopt;
    }
    std::size_t authorityStart = baseScheme + 3;
    std::size_t authorityEnd = base.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos) {
        authorityEnd = base.size();
    }
    std::string_view origin = base.substr(0, authorityEnd); // "scheme://authority"
    std::string_view basePath;
    std::string_view baseQuery;
    SplitPathQuery(base.substr(authorityEnd), basePath, baseQuery);

    std::string result;
    if (reference.substr(0, 2) == "//") {
        result = std::string(base.substr(0, baseScheme + 1)) + std::string(reference);
    } else {
        std::string_view refPath;
        std::string_view refQuery;
        SplitPathQuery(reference, refPath, refQuery);
        std::string path;
        std::string_view query = refQuery;
        if (refPath.empty()) {
            path = basePath.empty() ? "/" : std::string(basePath);
            if (refQuery.empty()) {
                query = baseQuery;
            }
        } else if (refPath.front() == '/') {
            path = RemoveDotSegments(refPath);
        } else {
            // A relative path starts from the base's directory, up to and including its last '/'.
            // Example: "/desc/root.xml" and "../icons/a.png" give "/desc/../icons/a.png", which
            // becomes "/icons/a.png".
            std::size_t slash = basePath.rfind('/');
            std::string directory =
                slash == std::string_view::npos ? "/" : std::string(basePath.substr(0, slash + 1));
            path = RemoveDotSegments(directory + std::string(refPath));
        }
        result = std::string(origin) + path + std::string(query);
    }
    // The result is bounded again, since joining it with the base can make it longer than the
    // reference.
    if (result.size() > maxLength) {
        return std::nullopt;
    }
    return result;
}

std::optional<uint32_t> ParseDottedQuad(std::string_view text) {
    uint32_t hostOrder = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') {
                return std::nullopt;
            }
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        uint32_t value = 0;
        // Each part takes at most three digits. Example: in "1234.0.0.0" the fourth digit stands
        // where a '.' must be, so the text is refused.
        while (digits < text.size() && ascii::IsDigit(text[digits]) && digits < 3) {
            value = value * 10 + static_cast<uint32_t>(text[digits] - '0');
            ++digits;
        }
        // A part of more than one digit may not start with '0': "0" is a part, but "01" is not.
        if (digits == 0 || value > 255 || (digits > 1 && text[0] == '0')) {
            return std::nullopt;
        }
        text.remove_prefix(digits);
        hostOrder = (hostOrder << 8) | value;
    }
    if (!text.empty()) {
        return std::nullopt;
    }
    // Network order is the octets in text order, whatever the machine's own order.
    const unsigned char octets[4] = {
        static_cast<unsigned char>(hostOrder >> 24), static_cast<unsigned char>(hostOrder >> 16),
        static_cast<unsigned char>(hostOrder >> 8), static_cast<unsigned char>(hostOrder)};
    uint32_t address = 0;
    std::memcpy(&address, octets, sizeof address);
    return address;
}

std::string DottedQuadText(uint32_t address) {
    unsigned char octets[4];
    // Reads the bytes in memory order, the inverse of ParseDottedQuad, so the two functions
    // round-trip.
    std::memcpy(octets, &address, sizeof octets);
    const uint32_t hostOrder = (uint32_t{octets[0]} << 24) | (uint32_t{octets[1]} << 16) |
                               (uint32_t{octets[2]} << 8) | uint32_t{octets[3]};
    return std::to_string(hostOrder >> 24) + '.' + std::to_string((hostOrder >> 16) & 0xFF) + '.' +
           std::to_string((hostOrder >> 8) & 0xFF) + '.' + std::to_string(hostOrder & 0xFF);
}

std::string BoundedText(std::string_view text, std::size_t maxBytes) {
    text = text.substr(0, text.find('\0'));
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    std::size_t cut = maxBytes;
    // text[cut] is the first byte dropped. While it is a UTF-8 continuation byte (10xxxxxx), the
    // cut moves back, so its whole sequence is dropped. Example: "aéb" (61 C3 A9 62) with maxBytes
    // 2 gives "a".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(text.substr(0, cut));
}

} // namespace orvdsc
