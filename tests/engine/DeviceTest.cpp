// The device side: answers, query checks and the per-querier answer limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discovery/device/AnswerLimiter.h"
#include "discovery/device/DeviceRecord.h"
#include "discovery/device/QueryCheck.h"
#include "discovery/engine/Datagram.h"
#include "text/Status.h"

namespace orvdsc {
namespace {

// Define takes the device's fields as a query string. Answer adds "ORVP" in front and
// "&%5Fdp%5Fvers=1" at the end, and the result is fed back through ParseResponse to prove the
// engine accepts it.
TEST(DeviceRecord, MakesAnAnswerThatTheEngineAccepts) {
    DeviceRecord device;
    ASSERT_EQ(device.Define("port=8080&scheme=https&descr=Lab%20printer&class=printer", 0), ST_OK);
    EXPECT_EQ(device.Answer(),
              "ORVPport=8080&scheme=https&descr=Lab%20printer&class=printer&%5Fdp%5Fvers=1");
    std::vector<char> buffer(device.Answer().begin(), device.Answer().end());
    // ParseResponse is given a spare byte past the length, the same as the engine test's datagrams
    // get.
    buffer.push_back('\0');
    AttrList list = nullptr;
    uint32_t port = 0;
    ASSERT_TRUE(
        ParseResponse(buffer.data(), static_cast<uint32_t>(device.Answer().size()), list, port));
    EXPECT_EQ(port, 8080u);
    AttrListFree(list);

    DeviceRecord versioned;
    // A version given by the device is kept as written and no second version is appended.
    ASSERT_EQ(versioned.Define("_dp_vers=2&port=1", 0), ST_OK); // kept as given
    EXPECT_EQ(versioned.Answer(), "ORVP%5Fdp%5Fvers=2&port=1");
}

// A missing or repeated port gives ST_BAD_ARG, and an empty string or a field without '=' gives
// ST_MALFORMED. With 32 fixed bytes, a 1347-byte description makes a 1379-byte answer that fits,
// while 1348 makes 1380 and is refused.
TEST(DeviceRecord, RefusesDevicesThatCannotBeAnswered) {
    const struct {
        std::string fields;
        int status;
    } cases[] = {
        {"descr=x", ST_BAD_ARG},
        {"port=1&port=2", ST_BAD_ARG},
        {"port=1&broken", ST_MALFORMED},
        {"", ST_MALFORMED},
        // "ORVP", the fields and "&%5Fdp%5Fvers=1": 32 bytes besides the description.
        {"port=1&descr=" + std::string(1348, 'a'), ST_NO_ROOM},
        {"port=1&descr=" + std::string(1347, 'a'), ST_OK},
    };
    for (const auto& c : cases) {
        DeviceRecord device;
        EXPECT_EQ(device.Define(c.fields.c_str(), 0), c.status) << c.fields.substr(0, 40);
        // Even after a refusal, the stored answer never grows past MAX_ANSWER_LENGTH.
        EXPECT_LE(device.Answer().size(), DeviceRecord::MAX_ANSWER_LENGTH);
    }
}

// A query without a class matches. A query with several classes matches if any one of them is the
// device's. The comparison is case-sensitive.
TEST(DeviceRecord, AnswersQueriesWithoutClassOrNamingOneOfItsClasses) {
    DeviceRecord device;
    ASSERT_EQ(device.Define("port=1&class=printer&class=scanner", 0), ST_OK);
    const struct {
        const char* query;
        bool matches;
    } cases[] = {{"_dp_vers=1", true},
                 {"_dp_vers=1&class=scanner", true},
                 {"_dp_vers=1&class=camera&class=printer", true},
                 {"_dp_vers=1&class=Printer", false},
                 {"_dp_vers=1&class=camera", false}};
    for (const auto& c : cases) {
        // Copied with its NUL into writable memory, because ParseQueryString takes a mutable
        // char*.
        std::vector<char> text(c.query, c.query + std::strlen(c.query) + 1);
        AttrListPtr fields(ParseQueryString(text.data()));
        EXPECT_EQ(device.Matches(fields.get()), c.matches) << c.query;
    }
}

// Without _resp_port, the reply goes to the default port passed in, 1175. A given port must be 1
// to 65535, unsigned decimal and non-empty. Version 2, a missing version, an answer prefix or a
// field without '=' are all refused.
TEST(CheckQuery, AcceptsVersionOneQueriesAndReadsTheResponsePort) {
    const struct {
        std::string datagram;
        bool accepted;
        uint16_t port;
    } cases[] = {
        {"ORVQ%5Fdp%5Fvers=1", true, 1175},
        {"ORVQ%5Fdp%5Fvers=1&%5Fresp%5Fport=50321&class=printer", true, 50321},
        {"ORVQ_dp_vers=1&_resp_port=65535", true, 65535},
        {"ORVQ_dp_vers=1&_resp_port=0", false, 0},
        {"ORVQ_dp_vers=1&_resp_port=65536", false, 0},
        {"ORVQ_dp_vers=1&_resp_port=+80", false, 0},
        {"ORVQ_dp_vers=1&_resp_port=", false, 0},
        {"ORVQ_dp_vers=2", false, 0},
        {"ORVQclass=x", false, 0},
        {"ORVPport=80&_dp_vers=1", false, 0},
        {"ORVQ", false, 0},
        {"ORVQ_dp_vers=1&junk", false, 0},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer(c.datagram.begin(), c.datagram.end());
        buffer.push_back('#');
        QueryInfo info;
        EXPECT_EQ(CheckQuery(buffer.data(), static_cast<uint32_t>(c.datagram.size()), 1175, info),
                  c.accepted)
            << c.datagram;
        if (c.accepted) {
            EXPECT_EQ(info.responsePort, c.port);
        }
    }
}

// Take(querier, wanted, ms) grants at most the tokens left, with a rate of 10 per second and a
// bucket of one second's worth. From empty, 500 ms refills 5, and any longer wait still caps at
// 10. A querier is refused while the table is full and all entries were seen at the same
// millisecond. 1000 ms later room is made, and the table stays within MAX_QUERIERS. A rate of 0
// grants everything asked.
TEST(AnswerLimiter, RefillsPerQuerierAndBoundsItsTable) {
    AnswerLimiter limiter(10);
    EXPECT_EQ(limiter.Take(1, 25, 0), 10u); // a full bucket
    EXPECT_EQ(limiter.Take(1, 25, 0), 0u);
    EXPECT_EQ(limiter.Take(2, 3, 0), 3u);        // another querier has its own
    EXPECT_EQ(limiter.Take(1, 25, 500), 5u);     // half a second refills half
    EXPECT_EQ(limiter.Take(1, 25, 100000), 10u); // never beyond one second's worth
    EXPECT_EQ(limiter.Take(1, 25, 50), 0u);      // a clock going back refills nothing

    AnswerLimiter crowded(10);
    for (uint32_t querier = 100; crowded.QuerierCount() < AnswerLimiter::MAX_QUERIERS; ++querier) {
        crowded.Take(querier, 1, 200000);
    }
    EXPECT_EQ(crowded.Take(999999, 1, 200000), 0u); // full, nobody idle: refused
    EXPECT_EQ(crowded.Take(999999, 1, 201000), 1u); // idle ones are forgotten
    EXPECT_LE(crowded.QuerierCount(), AnswerLimiter::MAX_QUERIERS);

    AnswerLimiter unlimited(0);
    EXPECT_EQ(unlimited.Take(1, 1000000, 0), 1000000u);
}

// Advancing by 2 and then 4 over 5 devices leaves the offset at (2 + 4) mod 5 = 1. A querier never
// seen starts at 0.
TEST(AnswerLimiter, OffsetRotatesSoThatEveryDeviceIsHeard) {
    AnswerLimiter limiter(2);
    limiter.Take(7, 5, 0);
    EXPECT_EQ(limiter.Offset(7), 0u);
    limiter.Advance(7, 2, 5);
    limiter.Advance(7, 4, 5);
    EXPECT_EQ(limiter.Offset(7), 1u);
    EXPECT_EQ(limiter.Offset(8), 0u);
}

} // namespace
} // namespace orvdsc
