// The "orvdsc" scheme: which URLs serve what, the order and values of the sink calls, the read
// rules and the start-page notification, over the shipping content.

#include "discovery/client/ResourceProtocol.h"
#include "ClientFakes.h"
#include "discovery/client/ContentStore.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvdsc::test {
namespace {

// Counts start-page servings and records each URL passed to OnResourceServed exactly as the
// protocol gives it.
struct CountingListener : RootPageListener {
    void OnRootPageServed() override { ++served; }
    void OnResourceServed(std::string_view url) override { resources.emplace_back(url); }
    int served = 0;
    std::vector<std::string> resources;
};

// Reads until Read stops returning HR_OK and appends the count it reports each time; a request
// that failed or never started gives an empty body.
std::string Body(ResourceProtocol& protocol) {
    std::string body;
    char buffer[4096];
    uint32_t done = 0;
    while (protocol.Read(buffer, sizeof buffer, done) == HR_OK) {
        body.append(buffer, done);
    }
    return body;
}

TEST(ResourceProtocol, UrlFormsAndTheirReports) {
    ContentStore store(GetProgramContent());
    struct Case {
        const char* url;
        HResult result;
        std::vector<std::string> calls;
        uint32_t bodySize;
        int rootServed;
    };
    // Final sink entries shared by several cases.
    const std::string ok = "result 00000000 0";
    const std::string invalid = "result 80070057 0";
    const std::string noMime = "result 8007000E 0";
    // The scheme and names match in any case, and only the root URL counts as a start-page
    // serving. Names containing characters such as -, / or % are refused as invalid, unknown or
    // empty names end with HR_OUTOFMEMORY, and orvdsc:404 starts with HR_OK while its single sink
    // call carries a failing code.
    const Case cases[] = {
        {"orvdsc:root", HR_OK, {"progress 13 text/html", "data 13 412 412", ok}, 412, 1},
        {"ORVDSC:ROOT", HR_OK, {"progress 13 text/html", "data 13 412 412", ok}, 412, 1},
        {"orvdsc:res,notfound", HR_OK, {"progress 13 text/html", "data 13 331 331", ok}, 331, 0},
        {"orvdsc:RES,NotFound", HR_OK, {"progress 13 text/html", "data 13 331 331", ok}, 331, 0},
        {"orvdsc:404", HR_OK, {"result 800C0005 87"}, 0, 0},
        {"orvdsc:res,spin-ner", HR_INVALIDARG, {invalid}, 0, 0},
        {"orvdsc:res,../x", HR_INVALIDARG, {invalid}, 0, 0},
        {"orvdsc:res,sp%69nner", HR_INVALIDARG, {invalid}, 0, 0},
        {"orvdsc:res,nothing", HR_OUTOFMEMORY, {noMime}, 0, 0},
        {"orvdsc:res,", HR_OUTOFMEMORY, {noMime}, 0, 0},
        {"orvdsc:rootx", HR_INVALIDARG, {invalid}, 0, 0},
        {"orvdsc:root/", HR_INVALIDARG, {invalid}, 0, 0},
        {"orvdsc:open,http://192.168.1.20/", HR_INVALIDARG, {invalid}, 0, 0},
        {"orvdsc:", HR_INVALIDARG, {invalid}, 0, 0},
        {"", HR_INVALIDARG, {invalid}, 0, 0},
    };
    // Each case gets a fresh listener, sink and protocol, so counts do not carry over between
    // cases.
    for (const Case& c : cases) {
        CountingListener listener;
        FakeSink sink;
        ResourceProtocol protocol(store, &listener);
        EXPECT_EQ(protocol.Start(c.url, sink), c.result) << c.url;
        EXPECT_EQ(sink.calls, c.calls) << c.url;
        EXPECT_EQ(Body(protocol).size(), c.bodySize) << c.url;
        EXPECT_EQ(listener.served, c.rootServed) << c.url;
    }
}

TEST(ResourceProtocol, SpinnerServedInAnyCaseWithItsMimeType) {
    ContentStore store(GetProgramContent());
    uint32_t size = 0;
    // The expected body is read from the store directly, so the test holds for any image content.
    const unsigned char* gif = store.FindResourceData("content", "lib.spinner", size);
    ASSERT_NE(gif, nullptr);
    for (const char* url : {"orvdsc:res,spinner", "orvdsc:res,SPINNER"}) {
        FakeSink sink;
        // A null listener is accepted, and served pages then notify nobody.
        ResourceProtocol protocol(store, nullptr);
        ASSERT_EQ(protocol.Start(url, sink), HR_OK);
        EXPECT_EQ(sink.calls.front(), "progress 13 image/gif");
        EXPECT_EQ(protocol.MimeType(), "image/gif");
        EXPECT_EQ(Body(protocol), std::string(reinterpret_cast<const char*>(gif), size));
    }
}

TEST(ResourceProtocol, ReadHandsOutTheBodyInPiecesThenSFalse) {
    ContentStore store(GetProgramContent());
    FakeSink sink;
    ResourceProtocol protocol(store, nullptr);
    ASSERT_EQ(protocol.Start("orvdsc:root", sink), HR_OK);
    char buffer[100];
    std::vector<uint32_t> counts;
    // Seeded with 999 so that the final check shows Read overwrites it with 0.
    uint32_t done = 999;
    while (protocol.Read(buffer, sizeof buffer, done) == HR_OK) {
        counts.push_back(done);
    }
    // 412 bytes through a 100-byte buffer: four full reads and a last one of 12, then HR_FALSE.
    EXPECT_EQ(counts, (std::vector<uint32_t>{100, 100, 100, 100, 12}));
    EXPECT_EQ(done, 0u);
    // Reading past the end keeps returning HR_FALSE.
    EXPECT_EQ(protocol.Read(buffer, sizeof buffer, done), HR_FALSE);

    ResourceProtocol whole(store, nullptr);
    ASSERT_EQ(whole.Start("orvdsc:root", sink), HR_OK);
    std::vector<char> big(1000);
    // A buffer larger than the body gets all 412 bytes in one read.
    EXPECT_EQ(whole.Read(big.data(), 1000, done), HR_OK);
    EXPECT_EQ(done, 412u);
    EXPECT_EQ(std::string(big.data(), 8), "<html>\r\n");
    EXPECT_EQ(whole.Read(big.data(), 1000, done), HR_FALSE);
    EXPECT_EQ(done, 0u);
}

TEST(ResourceProtocol, FailedRequestHasNoBodyAndNeverReadsBeforeStart) {
    ContentStore store(GetProgramContent());
    ResourceProtocol unstarted(store, nullptr);
    char buffer[16];
    uint32_t done = 7;
    // Read before Start reports the end at once and sets done from 7 to 0.
    EXPECT_EQ(unstarted.Read(buffer, sizeof buffer, done), HR_FALSE);
    EXPECT_EQ(done, 0u);
}

TEST(ResourceProtocol, FirstFailingSinkCallEndsTheSequenceWithoutNotification) {
    ContentStore store(GetProgramContent());
    // The root page takes three sink calls. Failing each in turn, Start returns HR_FAIL, makes no
    // call after the failing one, and does not tell the listener even when only the last call
    // fails.
    for (std::size_t failing = 0; failing < 3; ++failing) {
        CountingListener listener;
        FakeSink sink;
        // results holds one entry per sink call, up to and including the failing one.
        sink.results.assign(failing + 1, HR_OK);
        sink.results[failing] = HR_FAIL;
        ResourceProtocol protocol(store, &listener);
        EXPECT_EQ(protocol.Start("orvdsc:root", sink), HR_FAIL);
        EXPECT_EQ(sink.calls.size(), failing + 1);
        EXPECT_EQ(listener.served, 0);
    }
}

TEST(ResourceProtocol, ServedResourceIsToldWithItsUrlAndOnlyWhenServedCompletely) {
    ContentStore store(GetProgramContent());
    struct Case {
        const char* url;
        std::size_t failingSinkCall; // 3: none fails
        std::vector<std::string> told;
    };
    // Only resources other than the root page are told, with the URL's case kept; a name that is
    // not served, or a sink failure at the first or third call, tells nothing.
    const Case cases[] = {
        {"orvdsc:RES,NotFound", 3, {"orvdsc:RES,NotFound"}},
        {"orvdsc:res,spinner", 3, {"orvdsc:res,spinner"}},
        {"orvdsc:root", 3, {}},
        {"orvdsc:res,nothing", 3, {}},
        {"orvdsc:res,notfound", 0, {}},
        {"orvdsc:res,notfound", 2, {}},
    };
    for (const Case& c : cases) {
        CountingListener listener;
        FakeSink sink;
        if (c.failingSinkCall < 3) {
            sink.results.assign(c.failingSinkCall + 1, HR_OK);
            sink.results[c.failingSinkCall] = HR_FAIL;
        }
        ResourceProtocol protocol(store, &listener);
        static_cast<void>(protocol.Start(c.url, sink));
        EXPECT_EQ(listener.resources, c.told) << c.url << " " << c.failingSinkCall;
    }
}

TEST(ResourceProtocol, MimeWithoutContentIsEFail) {
    TestContent content;
    // MIME entries without matching content, one for a resource name and one for the root.
    content.SetResource("MIME", "LIB.LONELY", "text/plain");
    content.SetResource("MIME", "ROOT", "text/html");
    ContentStore store(content.Build());
    for (const char* url : {"orvdsc:res,lonely", "orvdsc:root"}) {
        FakeSink sink;
        CountingListener listener;
        ResourceProtocol protocol(store, &listener);
        // Both fail with a single result entry and no notification, even for the root.
        EXPECT_EQ(protocol.Start(url, sink), HR_FAIL) << url;
        EXPECT_EQ(sink.calls, (std::vector<std::string>{"result 80004005 0"}));
        EXPECT_EQ(listener.served, 0);
    }
}

} // namespace
} // namespace orvdsc::test
