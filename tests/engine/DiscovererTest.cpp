#include "discovery/engine/Discoverer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discovery/engine/SocketUtil.h"
#include "engine/DiscovererTestPeer.h"
#include "engine/FakeClock.h"
#include "engine/RecordingDiscoverer.h"

namespace orvdsc::test {
namespace {

using test::DiscovererTestPeer;
using test::EngineEvent;
using test::FakeClock;
using test::RecordingDiscoverer;

const uint32_t DEVICE = AddressFromOctets(192, 168, 1, 20);

DiscoveryConfig TestConfig(const char* const* classes = nullptr) {
    DiscoveryConfig config = ShippingDiscoveryDefaults();
    config.classes = classes;
    return config;
}

// The time at which the fixture's clock starts.
constexpr std::time_t START = 1000000;

// A Discoverer with its datagram buffer and a clock that the test moves, fed answers directly,
// without a socket.
class DiscovererFixture : public ::testing::Test {
  protected:
    void SetUp() override { peer.SetDatagramBuffer(buffer.data()); }
    void TearDown() override { peer.DiscardAll(); }

    void Answer(const std::string& datagram, uint32_t address = DEVICE) {
        peer.Answer(datagram.data(), static_cast<uint32_t>(datagram.size()), address);
    }

    // Puts an endpoint heard at `heardAt` at the front of its bucket; the clock stays as it was.
    Endpoint* Insert(uint32_t address, uint32_t port, std::time_t heardAt) {
        const std::time_t now = clock.Now();
        clock.Set(heardAt);
        AttrList none = nullptr;
        Endpoint* endpoint = discoverer.CreateEndpoint(address, port, none);
        EXPECT_TRUE(peer.InsertEndpoint(EndpointTable::BucketIndex(address, port), endpoint));
        clock.Set(now);
        return endpoint;
    }

    std::vector<char> buffer = std::vector<char>(1380);
    DiscoveryConfig config = TestConfig();
    FakeClock clock{START};
    RecordingDiscoverer discoverer{config, clock};
    DiscovererTestPeer peer{discoverer};
};

TEST(EndpointTable, BucketIndexWrapsAndUsesTheWireOrderAsLittleEndian) {
    EXPECT_EQ(EndpointTable::BucketIndex(DEVICE, 8080), 106u);
    EXPECT_EQ(EndpointTable::BucketIndex(DEVICE, 80), 143u);
    // 255.255.255.255 + 1 wraps to 0.
    EXPECT_EQ(EndpointTable::BucketIndex(AddressFromOctets(255, 255, 255, 255), 1), 0u);
    // A port beyond 16 bits identifies the same endpoint as its low bits, so it shares the bucket.
    EXPECT_EQ(EndpointTable::BucketIndex(DEVICE, 65616), EndpointTable::BucketIndex(DEVICE, 80));
}

TEST_F(DiscovererFixture, NewAnswersMakeEndpointsAndKnownOnesRefreshThem) {
    Answer("ORVPport=80&_dp_vers=1");
    Answer("ORVPport=8080&_dp_vers=1");
    Answer("ORVPport=80&_dp_vers=1");             // same list: refresh only
    Answer("ORVPport=65616&_dp_vers=1");          // the same endpoint, a different list
    Answer("ORVPport=80&_dp_vers=1", DEVICE + 1); // another address
    Answer("ORVPport=80&_dp_vers=2");             // ignored
    auto events = discoverer.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, EngineEvent::ADDED);
    EXPECT_EQ(events[0].url, "http://192.168.1.20/");
    EXPECT_EQ(events[1].kind, EngineEvent::ADDED);
    EXPECT_EQ(events[1].url, "http://192.168.1.20:8080/");
    EXPECT_EQ(events[2].kind, EngineEvent::CHANGED);
    EXPECT_EQ(events[2].attributes, "port=65616&_dp_vers=1");
    EXPECT_EQ(events[3].kind, EngineEvent::ADDED);
    EXPECT_EQ(discoverer.liveEndpoints, 3);

    Endpoint* held = peer.LookupAndHold(EndpointTable::BucketIndex(DEVICE, 80), DEVICE, 80);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(DiscovererTestPeer::UseCount(*held), 1);
    peer.ReleaseHold(held);
    EXPECT_EQ(DiscovererTestPeer::UseCount(*held), 0);
    EXPECT_EQ(peer.LookupAndHold(EndpointTable::BucketIndex(DEVICE, 81), DEVICE, 81), nullptr);
}

// A repeated answer is recognised without a parse: it only refreshes. After the endpoint left
// the table, the same bytes make a new endpoint again.
TEST_F(DiscovererFixture, RepeatedAnswersRefreshAndExpiredEndpointsComeBack) {
    Answer("ORVPport=80&_dp_vers=1&descr=x");
    Endpoint* endpoint = peer.LookupAndHold(EndpointTable::BucketIndex(DEVICE, 80), DEVICE, 80);
    ASSERT_NE(endpoint, nullptr);
    peer.ReleaseHold(endpoint);
    EXPECT_EQ(endpoint->lastSeen, START);
    clock.Advance(5);
    Answer("ORVPport=80&_dp_vers=1&descr=x");
    EXPECT_EQ(endpoint->lastSeen, START + 5);
    Answer("ORVPport=80&_dp_vers=1&descr=y");
    Answer("ORVPport=80&_dp_vers=1&descr=y");
    Answer("ORVPport=80&_dp_vers=1&descr=x");
    EXPECT_EQ(discoverer.Count(EngineEvent::CHANGED), 2u);

    clock.Advance(50);
    peer.ExpireSome();
    ASSERT_EQ(discoverer.Count(EngineEvent::EXPIRED), 1u);
    Answer("ORVPport=80&_dp_vers=1&descr=x");
    EXPECT_EQ(discoverer.Count(EngineEvent::ADDED), 2u);
}

TEST_F(DiscovererFixture, RefusedCreationDropsTheAnswerAndALaterOneTriesAgain) {
    discoverer.refuseCreate = true;
    Answer("ORVPport=80&_dp_vers=1");
    EXPECT_EQ(discoverer.Events().size(), 0u);
    discoverer.refuseCreate = false;
    Answer("ORVPport=80&_dp_vers=1");
    EXPECT_EQ(discoverer.Count(EngineEvent::ADDED), 1u);
}

// The caps judge only devices not in the table: an answer beyond a cap makes no endpoint (no
// CreateEndpoint, which would leave a live endpoint behind) and is counted; known endpoints are
// refreshed and changed as ever; an expired endpoint's place goes to the next new device.
TEST_F(DiscovererFixture, CapsDropNewDevicesOnlyAndExpiryMakesRoomAgain) {
    config.maxEndpoints = 5;
    config.maxEndpointsPerAddress = 2;
    Answer("ORVPport=1&_dp_vers=1");
    Answer("ORVPport=2&_dp_vers=1");
    Answer("ORVPport=3&_dp_vers=1"); // a third port of DEVICE
    EXPECT_EQ(discoverer.Counters().overAddressCap.load(), 1u);
    for (int other = 21; other <= 24; ++other) {
        Answer("ORVPport=80&_dp_vers=1", AddressFromOctets(192, 168, 1, other));
    }
    EXPECT_EQ(discoverer.Counters().overTotalCap.load(), 1u);
    // A full table is judged before the address: the third port counts against the total now.
    Answer("ORVPport=3&_dp_vers=1");
    EXPECT_EQ(discoverer.Counters().overTotalCap.load(), 2u);
    EXPECT_EQ(discoverer.Counters().overAddressCap.load(), 1u);
    EXPECT_EQ(discoverer.Count(EngineEvent::ADDED), 5u);
    EXPECT_EQ(discoverer.liveEndpoints, 5);
    EXPECT_EQ(discoverer.EndpointCount(), 5u);

    Endpoint* first = peer.LookupAndHold(EndpointTable::BucketIndex(DEVICE, 1), DEVICE, 1);
    ASSERT_NE(first, nullptr);
    peer.ReleaseHold(first);
    clock.Advance(5);
    Answer("ORVPport=1&_dp_vers=1"); // the same bytes: a refresh only
    EXPECT_EQ(first->lastSeen, START + 5);
    Answer("ORVPport=1&_dp_vers=1&descr=new");
    EXPECT_EQ(discoverer.Count(EngineEvent::CHANGED), 1u);

    // DEVICE's port 2 and 192.168.1.23 fall silent while the others answer again; the two
    // expire, and both caps have room again.
    clock.Advance(100);
    Answer("ORVPport=1&_dp_vers=1&descr=new");
    for (int other : {21, 22}) {
        Answer("ORVPport=80&_dp_vers=1", AddressFromOctets(192, 168, 1, other));
    }
    peer.ExpireSome();
    EXPECT_EQ(discoverer.Count(EngineEvent::EXPIRED), 2u);
    EXPECT_EQ(discoverer.EndpointCount(), 3u);
    EXPECT_EQ(peer.Counts().Addresses(), 3u); // an address without endpoints goes
    Answer("ORVPport=3&_dp_vers=1");
    Answer("ORVPport=80&_dp_vers=1", AddressFromOctets(192, 168, 1, 29));
    Answer("ORVPport=80&_dp_vers=1", AddressFromOctets(192, 168, 1, 30)); // full again
    EXPECT_EQ(discoverer.Count(EngineEvent::ADDED), 7u);
    EXPECT_EQ(discoverer.Counters().overTotalCap.load(), 3u);
    EXPECT_EQ(discoverer.EndpointCount(), 5u);

    peer.DiscardAll();
    EXPECT_EQ(discoverer.EndpointCount(), 0u);
    EXPECT_EQ(peer.Counts().Addresses(), 0u);
}

// Every datagram handed to HandleAnswer gets one fate, which the worker counts on the arrival
// interface: each row is one answer, judged against the table as the rows before it left it.
TEST_F(DiscovererFixture, EachAnswerGetsTheFateOfTheFirstRuleItMeets) {
    const char* const printers[] = {"printer", nullptr};
    config.classes = printers;
    config.maxEndpoints = 3;
    config.maxEndpointsPerAddress = 2;
    const uint32_t other = DEVICE + 1;
    struct Row {
        const char* datagram;
        uint32_t address;
        AnswerFate fate;
    } rows[] = {
        {"ORVPport=1&_dp_vers=1&class=printer", DEVICE, AnswerFate::ACCEPTED},
        {"ORVPport=1&_dp_vers=1&class=printer", DEVICE, AnswerFate::ACCEPTED}, // repeat: cache
        {"ORVPport=1&_dp_vers=1", DEVICE, AnswerFate::ACCEPTED}, // known: refreshed, changed
        {"ORVQ%5Fdp%5Fvers=1", DEVICE, AnswerFate::NOT_AN_ANSWER},
        {"ORVPport=2&_dp_vers=1&note", DEVICE, AnswerFate::NOT_AN_ANSWER},
        {"ORVPport=2&_dp_vers=2&class=printer", DEVICE, AnswerFate::WRONG_VERSION},
        {"ORVP_dp_vers=1&class=printer", DEVICE, AnswerFate::NO_PORT},
        {"ORVPport=2&_dp_vers=1&class=camera", DEVICE, AnswerFate::CLASS_FILTERED},
        {"ORVPport=2&_dp_vers=1&class=printer", DEVICE, AnswerFate::ACCEPTED},
        {"ORVPport=3&_dp_vers=1&class=printer", DEVICE, AnswerFate::OVER_ADDRESS_CAP},
        {"ORVPport=1&_dp_vers=1&class=printer", other, AnswerFate::ACCEPTED},
        {"ORVPport=2&_dp_vers=1&class=printer", other, AnswerFate::OVER_TOTAL_CAP},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.datagram);
        EXPECT_EQ(peer.Answer(row.datagram, static_cast<uint32_t>(std::strlen(row.datagram)),
                              row.address),
                  row.fate);
    }
    EXPECT_EQ(discoverer.Count(EngineEvent::ADDED), 3u);
    EXPECT_EQ(discoverer.Count(EngineEvent::CHANGED), 1u);

    peer.DiscardAll();
    discoverer.refuseCreate = true;
    const std::string fresh = "ORVPport=9&_dp_vers=1&class=printer";
    EXPECT_EQ(peer.Answer(fresh.data(), static_cast<uint32_t>(fresh.size()), other),
              AnswerFate::NOT_CREATED);
}

// An endpoint carries the interface of its latest answer, from its first OnAdded on; an answer
// on another interface moves it there, also when the bytes repeat (the cached path) and without
// a change being reported. The names stay valid after the interface is no longer listed.
TEST_F(DiscovererFixture, EndpointsCarryTheInterfaceOfTheirLatestAnswer) {
    const std::string answer = "ORVPport=80&_dp_vers=1";
    const auto length = static_cast<uint32_t>(answer.size());
    ASSERT_EQ(peer.AnswerOn(answer.data(), length, DEVICE, 7), AnswerFate::ACCEPTED);
    auto events = discoverer.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].interfaceName, "#7");
    Endpoint* endpoint = peer.LookupAndHold(EndpointTable::BucketIndex(DEVICE, 80), DEVICE, 80);
    ASSERT_NE(endpoint, nullptr);
    peer.ReleaseHold(endpoint);
    EXPECT_EQ(endpoint->interfaceIndex, 7u);

    EXPECT_EQ(peer.AnswerOn(answer.data(), length, DEVICE, 9), AnswerFate::ACCEPTED);
    EXPECT_EQ(endpoint->interfaceIndex, 9u);
    EXPECT_STREQ(endpoint->interfaceName, "#9");
    const std::string changed = "ORVPport=80&_dp_vers=1&descr=moved";
    EXPECT_EQ(peer.AnswerOn(changed.data(), static_cast<uint32_t>(changed.size()), DEVICE, 7),
              AnswerFate::ACCEPTED);
    events = discoverer.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, EngineEvent::CHANGED);
    EXPECT_EQ(events[1].interfaceName, "#7") << "OnChanged sees the new interface";

    peer.Answer(answer.data(), length, DEVICE); // the system did not tell
    EXPECT_EQ(endpoint->interfaceIndex, 0u);
    EXPECT_STREQ(endpoint->interfaceName, "");
}

// Refused addresses leave nothing behind: the per-address counts hold only addresses that have
// endpoints, however many addresses a flood uses.
TEST_F(DiscovererFixture, AFloodOfAddressesKeepsTheCountsAsSmallAsTheTable) {
    config.maxEndpoints = 8;
    for (uint32_t i = 1; i <= 5000; ++i) {
        Answer("ORVPport=80&_dp_vers=1", i);
    }
    EXPECT_EQ(discoverer.EndpointCount(), 8u);
    EXPECT_EQ(peer.Counts().Addresses(), 8u);
    EXPECT_EQ(discoverer.Counters().overTotalCap.load(), 4992u);
    EXPECT_EQ(discoverer.liveEndpoints, 8);
}

TEST(Discoverer, ClassFilterAppliesToNewEndpointsOnly) {
    const char* const printer[] = {"printer", nullptr};
    const char* const empty[] = {nullptr};
    struct Case {
        const char* const* classes;
        const char* fields;
        bool accepted;
    } cases[] = {
        {nullptr, "port=1", true},           {printer, "class=camera&class=printer", true},
        {printer, "class=Printer", false},   {printer, "port=1", false},
        {printer, "printer=printer", false}, {empty, "class=printer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        DiscoveryConfig config = TestConfig(c.classes);
        RecordingDiscoverer discoverer(config);
        std::vector<char> text(c.fields, c.fields + std::strlen(c.fields) + 1);
        AttrListPtr list(ParseQueryString(text.data()));
        EXPECT_EQ(DiscovererTestPeer(discoverer).AcceptsClasses(list.get()), c.accepted);
    }
}

TEST(Discoverer, KnownEndpointIsRefreshedAfterDroppingItsClass) {
    const char* const printer[] = {"printer", nullptr};
    DiscoveryConfig config = TestConfig(printer);
    RecordingDiscoverer discoverer(config);
    std::vector<char> buffer(1380);
    DiscovererTestPeer peer(discoverer);
    peer.SetDatagramBuffer(buffer.data());
    auto answer = [&](const char* text) {
        std::strcpy(buffer.data(), text);
        peer.HandleAnswer(static_cast<uint32_t>(std::strlen(text)), DEVICE);
    };
    answer("ORVPport=80&_dp_vers=1");
    answer("ORVPport=80&_dp_vers=1&class=printer");
    answer("ORVPport=80&_dp_vers=1");
    auto events = discoverer.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EngineEvent::ADDED);
    EXPECT_EQ(events[1].kind, EngineEvent::CHANGED);
    peer.DiscardAll();
}

TEST_F(DiscovererFixture, ExpiryHonoursAgeFutureTimesAndHolds) {
    const std::time_t now = clock.Now();
    Insert(DEVICE, 1, now - 49);
    Insert(DEVICE, 2, now - 50);
    Insert(DEVICE, 3, now + 100); // clock set back: stays
    Endpoint* held = Insert(DEVICE, 4, now - 500);
    Endpoint* again = peer.LookupAndHold(EndpointTable::BucketIndex(DEVICE, 4), DEVICE, 4);
    ASSERT_EQ(again, held);
    peer.ExpireSome();
    auto events = discoverer.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EngineEvent::EXPIRED);
    EXPECT_EQ(events[0].port, 2);
    peer.ReleaseHold(held);
    peer.ExpireSome();
    EXPECT_EQ(discoverer.Count(EngineEvent::EXPIRED), 2u);
    EXPECT_EQ(discoverer.liveEndpoints, 2);
}

TEST_F(DiscovererFixture, AnEmptyTablePassVisitsEveryBucketOnce) {
    peer.ExpiryCursor() = 37;
    peer.ExpireSomeAt(1000);
    EXPECT_EQ(peer.ExpiryCursor(), 37u);
}

TEST_F(DiscovererFixture, APassSpendsAtMostItsBudgetAndResumesInsideACrowdedBucket) {
    const std::time_t now = 1000000;
    // 20 live endpoints in bucket 10 (ports 171 apart share a bucket), one stale one behind them
    // and one stale one in bucket 11.
    const uint32_t base = (10 + 171 - EndpointTable::BucketIndex(DEVICE, 0)) % 171;
    Endpoint* staleBehind = Insert(DEVICE, base, now - 100);
    for (uint32_t i = 1; i <= 20; ++i) {
        Insert(DEVICE, base + 171 * i, now);
    }
    Insert(DEVICE, base + 1, now - 100);
    ASSERT_EQ(EndpointTable::BucketIndex(DEVICE, base), 10u);
    peer.ExpiryCursor() = 10;

    peer.ExpireSomeAt(now);
    EXPECT_EQ(peer.ExpiryCursor(), 10u); // budget spent inside bucket 10
    EXPECT_EQ(discoverer.Count(EngineEvent::EXPIRED), 0u);

    // The next pass goes on behind the 16 examined entries instead of starting over, so the
    // stale endpoint at the back of the crowded bucket and the one in the next bucket expire.
    peer.ExpireSomeAt(now);
    auto events = discoverer.Events();
    ASSERT_EQ(events.size(), 2u);
    // Reported in the reverse of the order found.
    EXPECT_EQ(events[0].port, base + 1);
    EXPECT_EQ(events[1].port, base);
    EXPECT_NE(staleBehind, nullptr);
}

// A pass that ran out of budget inside a bucket keeps its place there; once the table has been
// emptied, the next pass must start afresh instead of following that place into freed endpoints.
TEST_F(DiscovererFixture, DiscardAllForgetsWhereTheLastPassStopped) {
    const std::time_t now = 1000000;
    const uint32_t base = (10 + 171 - EndpointTable::BucketIndex(DEVICE, 0)) % 171;
    for (uint32_t i = 0; i < 20; ++i) {
        Insert(DEVICE, base + 171 * i, now);
    }
    peer.ExpiryCursor() = 10;
    peer.ExpireSomeAt(now);
    ASSERT_EQ(peer.ExpiryCursor(), 10u); // stopped inside bucket 10
    peer.DiscardAll();
    EXPECT_EQ(peer.ExpiryCursor(), 0u);
    Insert(DEVICE, base, now - 100);
    peer.ExpireSomeAt(now);
    EXPECT_EQ(discoverer.Count(EngineEvent::EXPIRED), 1u);
}

// Passes are skipped for the rest of a second once every endpoint was examined in it; a held
// endpoint (not examined) or a new second starts the count again.
TEST_F(DiscovererFixture, ASecondIsMarkedSweptOnlyWhenEveryEndpointWasExamined) {
    const std::time_t now = 1000000;
    Endpoint* held = Insert(DEVICE, 1, now);
    peer.LookupAndHold(EndpointTable::BucketIndex(DEVICE, 1), DEVICE, 1);
    peer.ExpireSomeAt(now);
    peer.ExpireSomeAt(now);
    EXPECT_EQ(peer.SweptAt(), -1);
    peer.ReleaseHold(held);
    // The count began again behind the held endpoint; one more cycle reaches it.
    peer.ExpireSomeAt(now);
    EXPECT_EQ(peer.SweptAt(), now);
    peer.ExpireSomeAt(now + 1); // a new second counts afresh
    EXPECT_EQ(peer.SweptAt(), now);
}

TEST_F(DiscovererFixture, AFreshTableNeedsMoreThanOneCycleToCountAsSwept) {
    peer.ExpiryCursor() = 5;
    peer.ExpireSomeAt(1000);
    EXPECT_EQ(peer.SweptAt(), -1);
    peer.ExpireSomeAt(1000);
    EXPECT_EQ(peer.SweptAt(), 1000);
}

TEST_F(DiscovererFixture, ExpiredEndpointsAreReportedInReverseOrder) {
    for (uint32_t port = 1; port <= 5; ++port) {
        Insert(DEVICE, port, clock.Now());
    }
    clock.Advance(60);
    peer.ExpiryCursor() = EndpointTable::BucketIndex(DEVICE, 1);
    peer.ExpireSome();
    auto events = discoverer.Events();
    ASSERT_EQ(events.size(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].port, 5 - i);
    }
}

TEST_F(DiscovererFixture, DiscardAllHandsOutEveryEndpoint) {
    for (uint32_t port = 1; port <= 400; ++port) {
        Insert(DEVICE, port, 0);
    }
    peer.DiscardAll();
    EXPECT_EQ(discoverer.Count(EngineEvent::DISCARDED), 400u);
    EXPECT_EQ(discoverer.liveEndpoints, 0);
    for (uint32_t bucket = 0; bucket < EndpointTable::BUCKET_COUNT; ++bucket) {
        EXPECT_TRUE(peer.Table().IsEmpty(bucket));
    }
}

// The default DiscardEndpoint hands the endpoint to OnEndpointExpired.
TEST(Discoverer, DefaultDiscardReportsAsExpired) {
    struct Minimal : RecordingDiscoverer {
        using RecordingDiscoverer::RecordingDiscoverer;
        void DiscardEndpoint(Endpoint* endpoint) override { Discoverer::DiscardEndpoint(endpoint); }
    };
    DiscoveryConfig config = TestConfig();
    Minimal discoverer(config);
    DiscovererTestPeer peer(discoverer);
    AttrList none = nullptr;
    EXPECT_TRUE(peer.InsertEndpoint(0, discoverer.CreateEndpoint(DEVICE, 1, none)));
    peer.DiscardAll();
    EXPECT_EQ(discoverer.Count(EngineEvent::EXPIRED), 1u);
}

} // namespace
} // namespace orvdsc::test
