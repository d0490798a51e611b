// The checks that every URL from DNS-SD and SSDP passes before it becomes a row: only listed
// schemes, only the device's own address, only paths that cannot leave an HTML attribute.

#include "discovery/sources/ServiceUrlCheck.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvdsc::test {
namespace {

// The device's own address as ParseDottedQuad returns it, in network byte order as the last test
// checks; every device URL must name it.
const uint32_t DEVICE = *ParseDottedQuad("192.168.1.20");

// The port is left out only for http on 80 and https on 443, compared case-sensitively, so "HTTP"
// on 80 keeps ":80". An empty path becomes "/", and a query stays as given.
TEST(ServiceUrlCheck, BuildsTheEnginesFormOfTheUrl) {
    struct Case {
        const char* scheme;
        uint16_t port;
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"http", 80, "/", "http://192.168.1.20/"},
        {"https", 443, "/", "https://192.168.1.20/"},
        {"http", 443, "/", "http://192.168.1.20:443/"},
        {"https", 80, "/", "https://192.168.1.20:80/"},
        {"https", 8443, "/admin/index.html?x=1", "https://192.168.1.20:8443/admin/index.html?x=1"},
        {"http", 8080, "", "http://192.168.1.20:8080/"},
        {"HTTP", 80, "/", "HTTP://192.168.1.20:80/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildServiceUrl(c.scheme, DEVICE, c.port, c.path), c.url) << c.scheme << c.port;
    }
}

// CleanPath adds a leading slash and percent-encodes space, quotes, angle brackets, backtick,
// backslash, braces, pipe, caret and bytes above 0x7F. It keeps a valid escape such as %41 but
// turns a stray % into %25, keeps the query and drops the fragment. Any control byte, including
// tab, NUL and DEL, gives BadPath. A scheme-like text such as javascript: stays a plain path under
// "/".
TEST(ServiceUrlCheck, PathsAreEncodedOrRefused) {
    struct Case {
        std::string raw;
        UrlVerdict verdict;
        const char* path;
    };
    const Case cases[] = {
        {"", UrlVerdict::Ok, "/"},
        {"admin/", UrlVerdict::Ok, "/admin/"},
        {"/a b", UrlVerdict::Ok, "/a%20b"},
        {"/\"><iframe src=x>", UrlVerdict::Ok, "/%22%3E%3Ciframe%20src=x%3E"},
        {"/'`\\{}|^", UrlVerdict::Ok, "/%27%60%5C%7B%7D%7C%5E"},
        {"/%41%zz%4", UrlVerdict::Ok, "/%41%25zz%254"},
        {"/caf\xC3\xA9", UrlVerdict::Ok, "/caf%C3%A9"},
        {"/cgi?a=1&b=2", UrlVerdict::Ok, "/cgi?a=1&b=2"},
        {"/page#section", UrlVerdict::Ok, "/page"},
        {"javascript:alert(1)", UrlVerdict::Ok, "/javascript:alert(1)"},
        {"/x\r\nSet-Cookie: a=b", UrlVerdict::BadPath, nullptr},
        {std::string("/x\0y", 4), UrlVerdict::BadPath, nullptr},
        {"/x\x7F", UrlVerdict::BadPath, nullptr},
        {"/\t", UrlVerdict::BadPath, nullptr},
        {"/" + std::string(1023, 'a'), UrlVerdict::Ok, nullptr},
        {"/" + std::string(1024, 'a'), UrlVerdict::TooLong, nullptr},
        // Within the raw bound but over it once encoded.
        {"/" + std::string(400, ' '), UrlVerdict::TooLong, nullptr},
    };
    // With the default limits, a raw path of 1024 bytes passes and one of 1025 is TooLong. A raw
    // path of 401 bytes grows to 1201 once each space becomes %20, and that is also refused.
    ServiceLimits limits;
    for (const Case& c : cases) {
        // Preset so the check can show that a refused path leaves the output untouched.
        std::string path = "unchanged";
        EXPECT_EQ(CleanPath(c.raw, limits, path), c.verdict) << c.raw;
        if (c.verdict != UrlVerdict::Ok) {
            EXPECT_EQ(path, "unchanged") << c.raw;
        } else if (c.path != nullptr) {
            EXPECT_EQ(path, c.path) << c.raw;
        }
    }
}

// The host must be exactly the device's canonical dotted quad. Another address, a name, IPv6,
// octal, a leading zero, the single-number form, a longer name that starts with the address and an
// empty authority all give ForeignHost, while any user part before @ is Malformed. A missing path
// becomes "/", a missing or empty port takes the scheme's default, a query with no path becomes
// "/?q", and the path is encoded as CleanPath does.
TEST(ServiceUrlCheck, DeviceUrlsMustNameTheDeviceItself) {
    struct Case {
        std::string url;
        UrlVerdict verdict;
        const char* scheme;
        uint16_t port;
        const char* path;
    };
    const Case cases[] = {
        {"http://192.168.1.20/", UrlVerdict::Ok, "http", 80, "/"},
        {"http://192.168.1.20", UrlVerdict::Ok, "http", 80, "/"},
        {"https://192.168.1.20", UrlVerdict::Ok, "https", 443, "/"},
        {"http://192.168.1.20:8080/cfg?x=1#top", UrlVerdict::Ok, "http", 8080, "/cfg?x=1"},
        {"http://192.168.1.20:/", UrlVerdict::Ok, "http", 80, "/"},
        {"http://192.168.1.20?q", UrlVerdict::Ok, "http", 80, "/?q"},
        {"http://192.168.1.20/a\"b<c>", UrlVerdict::Ok, "http", 80, "/a%22b%3Cc%3E"},
        // Another host, in every spelling a browser might take for one.
        {"http://192.168.1.21/", UrlVerdict::ForeignHost, nullptr, 0, nullptr},
        {"http://printer.local/", UrlVerdict::ForeignHost, nullptr, 0, nullptr},
        {"http://[::1]/", UrlVerdict::ForeignHost, nullptr, 0, nullptr},
        {"http://0300.168.1.20/", UrlVerdict::ForeignHost, nullptr, 0, nullptr},
        {"http://192.168.1.020/", UrlVerdict::ForeignHost, nullptr, 0, nullptr},
        {"http://3232235796/", UrlVerdict::ForeignHost, nullptr, 0, nullptr},
        {"http://192.168.1.20.evil.example/", UrlVerdict::ForeignHost, nullptr, 0, nullptr},
        {"http:///192.168.1.20/", UrlVerdict::ForeignHost, nullptr, 0, nullptr},
        {"http://192.168.1.20@evil.example/", UrlVerdict::Malformed, nullptr, 0, nullptr},
        {"http://user:pw@192.168.1.20/", UrlVerdict::Malformed, nullptr, 0, nullptr},
        // Schemes outside the list, and no scheme at all.
        {"ftp://192.168.1.20/", UrlVerdict::SchemeNotListed, nullptr, 0, nullptr},
        {"javascript:alert(1)//192.168.1.20/", UrlVerdict::SchemeNotListed, nullptr, 0, nullptr},
        {"HTTP://192.168.1.20/", UrlVerdict::SchemeNotListed, nullptr, 0, nullptr},
        {"/index.html", UrlVerdict::Malformed, nullptr, 0, nullptr},
        {"http:192.168.1.20/", UrlVerdict::Malformed, nullptr, 0, nullptr},
        {"", UrlVerdict::Malformed, nullptr, 0, nullptr},
        // Ports and paths.
        {"http://192.168.1.20:0/", UrlVerdict::BadPort, nullptr, 0, nullptr},
        {"http://192.168.1.20:65536/", UrlVerdict::BadPort, nullptr, 0, nullptr},
        {"http://192.168.1.20:80x/", UrlVerdict::BadPort, nullptr, 0, nullptr},
        {"http://192.168.1.20:-1/", UrlVerdict::BadPort, nullptr, 0, nullptr},
        {"http://192.168.1.20/a\nb", UrlVerdict::BadPath, nullptr, 0, nullptr},
        {"http://192.168.1.20/" + std::string(3000, 'a'), UrlVerdict::TooLong, nullptr, 0, nullptr},
    };
    ServiceLimits limits;
    for (const Case& c : cases) {
        DeviceUrl parsed;
        // With a default-constructed SchemeAllows, these cases accept http and https and refuse
        // ftp, javascript and uppercase HTTP.
        EXPECT_EQ(ParseDeviceUrl(c.url, DEVICE, SchemeAllows(), limits, parsed), c.verdict)
            << c.url;
        if (c.verdict == UrlVerdict::Ok) {
            EXPECT_EQ(parsed.scheme, c.scheme) << c.url;
            EXPECT_EQ(parsed.address, DEVICE) << c.url;
            EXPECT_EQ(parsed.port, c.port) << c.url;
            EXPECT_EQ(parsed.path, c.path) << c.url;
        }
    }
}

// The caller's predicate alone decides which schemes pass, compared as written. A listed "HTTP"
// still gets port 80, while "x" has no default and needs an explicit port, or it gets BadPort.
TEST(ServiceUrlCheck, TheClientsSchemeListDecides) {
    ServiceLimits limits;
    DeviceUrl parsed;
    SchemeAllows onlyHttps = [](std::string_view scheme) { return scheme == "https"; };
    EXPECT_EQ(ParseDeviceUrl("http://192.168.1.20/", DEVICE, onlyHttps, limits, parsed),
              UrlVerdict::SchemeNotListed);
    EXPECT_EQ(ParseDeviceUrl("https://192.168.1.20/", DEVICE, onlyHttps, limits, parsed),
              UrlVerdict::Ok);
    // A listed scheme without a default port needs one in the URL.
    SchemeAllows upper = [](std::string_view scheme) { return scheme == "HTTP" || scheme == "x"; };
    EXPECT_EQ(ParseDeviceUrl("HTTP://192.168.1.20/", DEVICE, upper, limits, parsed),
              UrlVerdict::Ok);
    EXPECT_EQ(parsed.port, 80);
    EXPECT_EQ(ParseDeviceUrl("x://192.168.1.20/", DEVICE, upper, limits, parsed),
              UrlVerdict::BadPort);
    EXPECT_EQ(ParseDeviceUrl("x://192.168.1.20:7/", DEVICE, upper, limits, parsed), UrlVerdict::Ok);
}

// Ok counts in none of these three fields; BadPort, BadPath, TooLong and Malformed all add to
// badUrl, giving 4.
TEST(ServiceUrlCheck, VerdictsAreCountedByReason) {
    SourceCounters counters;
    for (UrlVerdict verdict : {UrlVerdict::Ok, UrlVerdict::SchemeNotListed, UrlVerdict::ForeignHost,
                               UrlVerdict::ForeignHost, UrlVerdict::BadPort, UrlVerdict::BadPath,
                               UrlVerdict::TooLong, UrlVerdict::Malformed}) {
        CountVerdict(counters, verdict);
    }
    EXPECT_EQ(counters.schemeNotListed, 1u);
    EXPECT_EQ(counters.foreignHost, 2u);
    EXPECT_EQ(counters.badUrl, 4u);
}

// A reference resolves against the description's URL. An empty reference gives the base, a
// fragment alone gives the base without the fragment, and a query alone replaces the base's query.
// A relative path merges with the base's folder, dot segments are removed and extra ".." stops at
// the root. A reference starting with "//" keeps only the base's scheme, and whitespace around the
// reference is trimmed.
TEST(ServiceUrlCheck, ReferencesResolveAgainstTheDescription) {
    const char* base = "http://10.0.0.5:49152/dev/desc.xml?v=1";
    struct Case {
        const char* reference;
        std::optional<std::string> resolved;
    };
    const Case cases[] = {
        {"", "http://10.0.0.5:49152/dev/desc.xml?v=1"},
        {"/", "http://10.0.0.5:49152/"},
        {"index.html", "http://10.0.0.5:49152/dev/index.html"},
        {"./a/../b", "http://10.0.0.5:49152/dev/b"},
        {"../admin/", "http://10.0.0.5:49152/admin/"},
        {"../../../../x", "http://10.0.0.5:49152/x"},
        {"/a/./b/../c", "http://10.0.0.5:49152/a/c"},
        {"?page=2", "http://10.0.0.5:49152/dev/desc.xml?page=2"},
        {"#frag", "http://10.0.0.5:49152/dev/desc.xml?v=1"},
        {"//10.0.0.9/x", "http://10.0.0.9/x"},
        {"https://10.0.0.5/", "https://10.0.0.5/"},
        {"\n   http://10.0.0.5/  \t\n", "http://10.0.0.5/"},
        {"  /cfg \n", "http://10.0.0.5:49152/cfg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveUrlReference(base, c.reference, 2048), c.resolved) << c.reference;
    }
    // A base without a scheme and host cannot resolve anything.
    EXPECT_EQ(ResolveUrlReference("desc.xml", "/", 2048), std::nullopt);
    // A base with no path resolves as though its path were "/".
    EXPECT_EQ(ResolveUrlReference("http://10.0.0.5", "index.html", 2048),
              "http://10.0.0.5/index.html");
    // A result longer than the given maximum, here 64, is refused.
    EXPECT_EQ(ResolveUrlReference(base, "/" + std::string(100, 'a'), 64), std::nullopt);
}

// Only four decimal parts of 0 to 255, with no leading zeros, hex, empty parts or trailing text,
// parse, and DottedQuadText gives back the same text.
TEST(ServiceUrlCheck, OnlyCanonicalDottedQuadsAreAddresses) {
    struct Case {
        const char* text;
        std::optional<std::string> canonical;
    };
    const Case cases[] = {
        {"0.0.0.0", "0.0.0.0"},       {"255.255.255.255", "255.255.255.255"},
        {"10.0.0.5", "10.0.0.5"},     {"256.0.0.1", std::nullopt},
        {"010.0.0.5", std::nullopt},  {"10.0.0", std::nullopt},
        {"10.0.0.5.", std::nullopt},  {"10.0.0.5 ", std::nullopt},
        {"10..0.5", std::nullopt},    {"0x0a.0.0.5", std::nullopt},
        {"1000.0.0.5", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<uint32_t> address = ParseDottedQuad(c.text);
        EXPECT_EQ(address.has_value(), c.canonical.has_value()) << c.text;
        if (address && c.canonical) {
            EXPECT_EQ(DottedQuadText(*address), *c.canonical);
        }
    }
    // Byte 0 is 192 and byte 3 is 20 whatever the host's byte order, so the value is stored in
    // network order.
    auto* bytes = reinterpret_cast<const unsigned char*>(&DEVICE);
    EXPECT_EQ(bytes[0], 192); // network byte order
    EXPECT_EQ(bytes[3], 20);
}

// BoundedText stops at the first NUL and keeps at most max bytes, cutting back to a whole UTF-8
// character. Three 2-byte characters (6 bytes) keep one with max 3 and two with max 4, and "a"
// followed by a 3-byte character keeps only "a" with max 3. Bytes that are not valid UTF-8 are cut
// as plain bytes, and markup passes unchanged.
TEST(ServiceUrlCheck, BoundedTextKeepsBytesAndWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string bounded;
    };
    const Case cases[] = {
        {"<b>Lab</b> \"printer\" & co", 256, "<b>Lab</b> \"printer\" & co"},
        {std::string("ab\0cd", 5), 256, "ab"},
        {"abcdef", 4, "abcd"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 4, "\xC3\xA9\xC3\xA9"},
        {"a\xE2\x82\xAC", 3, "a"},
        {"\xFF\xFE", 1, "\xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoundedText(c.text, c.max), c.bounded);
    }
}

} // namespace
} // namespace orvdsc::test
