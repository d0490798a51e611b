/*
 * Checks how an Endpoint builds its URL and scheme, how it takes attribute updates, and how it
 * matches classes, using small subclasses that supply the two notification hooks. Each test parses
 * fields from query-string text with Parse, builds an endpoint at a fixed address, and reads its
 * public fields (url, scheme, schemeCopy, port, lastSeen) directly. One test makes allocations
 * fail at chosen points with MemFailAfter to see which fields an endpoint keeps. The counters in
 * CountingEndpoint show whether construction or an update called OnAdded or OnChanged.
 */
#include "discovery/engine/Endpoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discovery/engine/SocketUtil.h"
#include "text/Memory.h"

namespace orvdsc::test {
namespace {

// ParseQueryString takes a writable char*, so the literal is first copied, with its terminating
// NUL, into a vector that is released when Parse returns.
AttrList Parse(const char* text) {
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    return ParseQueryString(copy.data());
}

// An endpoint that counts its notifications.
class CountingEndpoint : public Endpoint {
  public:
    CountingEndpoint(const char* fields, uint32_t answerPort)
        : Endpoint(Parse(fields), AddressFromOctets(192, 168, 1, 20), answerPort) {}
    void OnAdded() override { ++added; }
    void OnChanged() override { ++changed; }
    int added = 0;
    int changed = 0;
};

TEST(Endpoint, BuildsTheUrlFromSchemeAddressAndPort) {
    struct Case {
        const char* fields;
        uint32_t port;
        const char* url;
    } cases[] = {
        {"port=80", 80, "http://192.168.1.20/"},
        {"port=443", 443, "https://192.168.1.20/"},
        {"port=8443", 8443, "http://192.168.1.20:8443/"},
        {"scheme=https", 8080, "https://192.168.1.20:8080/"},
        {"scheme=https", 443, "https://192.168.1.20/"},
        {"scheme=http%3A%2F%2F", 80, "http://192.168.1.20/"},
        {"scheme=http", 443, "http://192.168.1.20:443/"},
        {"scheme=https", 80, "https://192.168.1.20:80/"},
        {"scheme=HTTP", 80, "HTTP://192.168.1.20:80/"},
        {"scheme=ftp", 21, "ftp://192.168.1.20:21/"},
        {"scheme=", 80, "://192.168.1.20:80/"},
        {"scheme=http%3A%2F%2Fx", 80, "http://x://192.168.1.20:80/"},
        {"scheme=%3A%2F%2F", 80, "://192.168.1.20:80/"},
        {"port=65616", 65616, "http://192.168.1.20/"},
        {"scheme=https&scheme=ftp", 443, "https://192.168.1.20/"},
    };
    // The cases show the port left out only when it matches the scheme's default: https with 443,
    // http with 80; with no scheme field the port picks it (443 gives https, any other port http).
    // The match is case-sensitive ("HTTP" keeps :80), a trailing "://" is dropped only when
    // nothing follows it, and with two scheme fields the first wins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        CountingEndpoint endpoint(c.fields, c.port);
        ASSERT_NE(endpoint.url, nullptr);
        EXPECT_STREQ(endpoint.url, c.url);
        // The port is stored in 16 bits, so 65616 becomes 65616 - 65536 = 80, which is also why
        // that case's URL has no port suffix.
        EXPECT_EQ(endpoint.port, static_cast<uint16_t>(c.port));
        // Construction alone calls neither OnAdded nor OnChanged.
        EXPECT_EQ(endpoint.added + endpoint.changed, 0);
    }
}

TEST(Endpoint, SchemeIsAConstantForHttpAndHttpsAndAnOwnedCopyOtherwise) {
    CountingEndpoint http("scheme=http%3A%2F%2F", 80);
    EXPECT_EQ(http.schemeCopy, nullptr);
    EXPECT_STREQ(http.scheme, "http");
    CountingEndpoint upper("scheme=HTTP", 80);
    EXPECT_EQ(upper.scheme, upper.schemeCopy);
    EXPECT_STREQ(upper.scheme, "HTTP");
}

class PlainEndpoint : public Endpoint {
  public:
    using Endpoint::Endpoint;
    void OnAdded() override {}
    void OnChanged() override {}
};

TEST(Endpoint, SurvivesExhaustedMemoryWhileBuildingTheUrl) {
    // The lists are parsed before failures are switched on, so only the endpoint's own allocations
    // are starved.
    AttrList first = Parse("scheme=https");
    AttrList second = Parse("scheme=ftp");
    AttrList third = Parse("scheme=ftp&x=1");
    MemFailAfter(0);
    PlainEndpoint endpoint(first, AddressFromOctets(10, 0, 0, 1), 8080);
    MemFailAfter(-1);
    // The scheme copy failed: the scheme falls back to "http"; the join failed too.
    EXPECT_STREQ(endpoint.scheme, "http");
    // With every allocation failing, the endpoint is still built and has a null url instead of a
    // partial one.
    EXPECT_EQ(endpoint.url, nullptr);

    // One allocation is allowed, so the scheme copy of "ftp" succeeds and building the URL fails
    // again.
    MemFailAfter(1); // the copy succeeds, the join does not
    endpoint.UpdateAttributes(second);
    MemFailAfter(-1);
    EXPECT_STREQ(endpoint.scheme, "ftp");
    EXPECT_EQ(endpoint.url, nullptr);

    // The next change builds the URL again.
    endpoint.UpdateAttributes(third);
    ASSERT_NE(endpoint.url, nullptr);
    EXPECT_STREQ(endpoint.url, "ftp://10.0.0.1:8080/");
}

TEST(Endpoint, UpdateAttributesRefreshesAlwaysAndNotifiesOnlyOnChange) {
    CountingEndpoint endpoint("scheme=http&port=443", 443);
    EXPECT_STREQ(endpoint.url, "http://192.168.1.20:443/");
    // Cleared so that the following update can be seen refreshing lastSeen even when nothing
    // changed.
    endpoint.lastSeen = 0;

    AttrList same = Parse("scheme=http&port=443");
    // An equal list is not taken: the caller still owns it and has to free it, and OnChanged is
    // not called.
    endpoint.UpdateAttributes(same);
    EXPECT_NE(same, nullptr); // still the caller's
    AttrListFree(same);
    EXPECT_EQ(endpoint.changed, 0);
    EXPECT_NE(endpoint.lastSeen, 0);

    AttrList reordered = Parse("port=443&scheme=http");
    // The comparison depends on order, so the same two fields in another order count as a change;
    // the list is taken over and the caller's pointer is set to null.
    endpoint.UpdateAttributes(reordered);
    EXPECT_EQ(reordered, nullptr); // taken over
    EXPECT_EQ(endpoint.changed, 1);

    // The engine passes the time of the answer by its own clock.
    AttrList https = Parse("port=443&scheme=https");
    // The second argument sets lastSeen directly; the scheme turns into https, and since the port
    // is 443, the port drops out of the URL.
    endpoint.UpdateAttributes(https, 1234);
    EXPECT_EQ(endpoint.lastSeen, 1234);
    EXPECT_EQ(endpoint.changed, 2);
    EXPECT_STREQ(endpoint.url, "https://192.168.1.20/");
}

TEST(Endpoint, HasClassComparesExactly) {
    // HasClass looks only at the values of class fields and compares whole strings: "print" does
    // not match "printer", "Printer" does not match "printer", and a field named printer is not a
    // class.
    CountingEndpoint both("class=camera&port=1&class=printer", 1);
    EXPECT_TRUE(both.HasClass("printer"));
    EXPECT_TRUE(both.HasClass("camera"));
    EXPECT_FALSE(both.HasClass("print"));
    CountingEndpoint upper("class=Printer&printer=printer", 1);
    EXPECT_FALSE(upper.HasClass("printer"));
}

} // namespace
} // namespace orvdsc::test
