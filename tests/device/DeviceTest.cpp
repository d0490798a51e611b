// The device side: answers, query checks, the answer budgets and the on-link check of queriers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "discovery/device/AnswerLimiter.h"
#include "discovery/device/DeviceRecord.h"
#include "discovery/device/InterfaceCache.h"
#include "discovery/device/InterfaceList.h"
#include "discovery/device/OnLinkCheck.h"
#include "discovery/device/QuerierTable.h"
#include "discovery/device/QueryCheck.h"
#include "discovery/device/TokenBucket.h"
#include "discovery/engine/Datagram.h"
#include "discovery/engine/SocketUtil.h"
#include "engine/LoopbackIndex.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

TEST(DeviceRecord, MakesAnAnswerThatTheEngineAccepts) {
    DeviceRecord device;
    ASSERT_EQ(device.Define("port=8080&scheme=https&descr=Lab%20printer&class=printer", 0), ST_OK);
    EXPECT_EQ(device.Answer(),
              "ORVPport=8080&scheme=https&descr=Lab%20printer&class=printer&%5Fdp%5Fvers=1");
    std::vector<char> buffer(device.Answer().begin(), device.Answer().end());
    buffer.push_back('\0');
    AttrList list = nullptr;
    uint32_t port = 0;
    ASSERT_TRUE(
        ParseResponse(buffer.data(), static_cast<uint32_t>(device.Answer().size()), list, port));
    EXPECT_EQ(port, 8080u);
    AttrListFree(list);

    DeviceRecord versioned;
    ASSERT_EQ(versioned.Define("_dp_vers=2&port=1", 0), ST_OK); // kept as given
    EXPECT_EQ(versioned.Answer(), "ORVP%5Fdp%5Fvers=2&port=1");
}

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
        EXPECT_LE(device.Answer().size(), DeviceRecord::MAX_ANSWER_LENGTH);
    }
}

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
        std::vector<char> text(c.query, c.query + std::strlen(c.query) + 1);
        AttrListPtr fields(ParseQueryString(text.data()));
        EXPECT_EQ(device.Matches(fields.get()), c.matches) << c.query;
    }
}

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

TEST(TokenBucket, RefillsContinuouslyUpToItsCapacityAndGivesAllOrNothing) {
    TokenBucket bucket(1000, 1500, 0); // starts full
    EXPECT_EQ(bucket.Level(), 1500u);
    EXPECT_FALSE(bucket.Holds(1501));
    bucket.Take(1400);
    EXPECT_FALSE(bucket.Holds(101));
    EXPECT_TRUE(bucket.Holds(100));
    bucket.Refill(250); // a quarter of a second: 250 more
    EXPECT_EQ(bucket.Level(), 350u);
    bucket.Refill(100); // a clock going back adds nothing and keeps the bucket's time
    bucket.Refill(251);
    EXPECT_EQ(bucket.Level(), 351u);
    bucket.Refill(1000000); // never beyond the capacity
    EXPECT_EQ(bucket.Level(), 1500u);

    TokenBucket slow(3, 3, 0); // a rate below one token a millisecond adds up exactly
    slow.Take(3);
    for (uint64_t now = 1; now <= 1000; ++now) {
        slow.Refill(now);
    }
    EXPECT_EQ(slow.Level(), 3u);

    TokenBucket fast(4000000000u, 4000000000u, 0); // long idle times do not overflow
    fast.Take(4000000000u);
    fast.Refill(UINT64_MAX);
    EXPECT_EQ(fast.Level(), 4000000000u);

    TokenBucket unlimited(0, 0, 0);
    EXPECT_TRUE(unlimited.Holds(UINT32_MAX));
    EXPECT_TRUE(unlimited.Unlimited());
}

TEST(QuerierTable, StaysBoundedAndKeepsTheQueriersInUse) {
    QuerierTable table(0x9E3779B97F4A7C15u);
    bool isNew = false;
    table.Find(AddressFromOctets(10, 0, 0, 1), 0, isNew).offset = 7;
    EXPECT_TRUE(isNew);
    table.Find(AddressFromOctets(10, 0, 0, 2), 0, isNew).offset = 9; // never used again
    // A flood of forged sources: the table never grows beyond its capacity, and a querier that
    // keeps asking stays the most recent of its set, so it is never pushed out.
    for (uint32_t i = 0; i < 20 * QuerierTable::CAPACITY; ++i) {
        const uint32_t forged =
            AddressFromOctets(172, static_cast<uint8_t>(16 + (i >> 16)),
                              static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i));
        table.Find(forged, i + 1, isNew);
        QuerierState& kept = table.Find(AddressFromOctets(10, 0, 0, 1), i + 1, isNew);
        ASSERT_FALSE(isNew) << i;
        EXPECT_EQ(kept.offset, 7u);
    }
    EXPECT_EQ(table.Count(), QuerierTable::CAPACITY);
    QuerierState& forgotten = table.Find(AddressFromOctets(10, 0, 0, 2), 999999999, isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(forgotten.offset, 0u);
    EXPECT_EQ(table.Count(), QuerierTable::CAPACITY);
}

// Answers of 1000 bytes against budgets of a few of them.
TEST(AnswerLimiter, PaysEveryAnswerFromTheQueriersBytesItsAnswersAndTheTotal) {
    AnswerLimiter limiter(AnswerLimits{3000, 5000, 200});
    QuerierState& first = limiter.Begin(1, 0);
    EXPECT_TRUE(limiter.Take(first, 1000));
    EXPECT_TRUE(limiter.Take(first, 1000));
    EXPECT_TRUE(limiter.Take(first, 1000));
    EXPECT_FALSE(limiter.Take(first, 1000)); // its 3000 bytes are spent
    QuerierState& second = limiter.Begin(2, 0);
    EXPECT_TRUE(limiter.Take(second, 1000));
    EXPECT_TRUE(limiter.Take(second, 1000));
    EXPECT_FALSE(limiter.Take(second, 1000)); // the total of 5000 is spent
    EXPECT_FALSE(limiter.Take(limiter.Begin(3, 0), 1));
    // A fifth of a second later: 1000 bytes more in total, 600 for each querier.
    EXPECT_FALSE(limiter.Take(limiter.Begin(1, 200), 1000));
    EXPECT_TRUE(limiter.Take(limiter.Begin(3, 200), 1000));
    EXPECT_FALSE(limiter.Take(limiter.Begin(3, 200), 1));

    AnswerLimiter counted(AnswerLimits{0, 0, 2});
    QuerierState& asker = counted.Begin(1, 0);
    EXPECT_TRUE(counted.Take(asker, 5));
    EXPECT_TRUE(counted.Take(asker, 5));
    EXPECT_FALSE(counted.Take(asker, 5)); // two answers a second, however small
    EXPECT_TRUE(counted.Take(counted.Begin(1, 500), 5));

    // A budget below the longest answer still lets one through at a time, at its rate.
    AnswerLimiter low(AnswerLimits{100, 100, 200});
    EXPECT_TRUE(low.Take(low.Begin(1, 0), DeviceRecord::MAX_ANSWER_LENGTH));
    EXPECT_FALSE(low.Take(low.Begin(1, 13000), DeviceRecord::MAX_ANSWER_LENGTH));
    EXPECT_TRUE(low.Take(low.Begin(1, 13790), DeviceRecord::MAX_ANSWER_LENGTH));

    AnswerLimiter lifted(AnswerLimits{0, 0, 0});
    QuerierState& any = lifted.Begin(1, 0);
    for (int i = 0; i < 10000; ++i) {
        ASSERT_TRUE(lifted.Take(any, DeviceRecord::MAX_ANSWER_LENGTH));
    }
}

TEST(AnswerLimiter, NoTrafficPatternGetsMoreThanTheTotalBudgetAllows) {
    // Queries from up to 100,000 addresses (far more than the table holds) mixed with queries
    // from 50 busy ones, with answers of every length, at random times over about 100 seconds:
    // the bytes granted never exceed one bucket plus the rate times the time passed, and no
    // busy querier exceeds its own budget.
    const uint32_t perQuerier = 16384;
    const uint32_t total = 65536;
    AnswerLimiter limiter(AnswerLimits{perQuerier, total, 200});
    std::mt19937 random(42);
    uint64_t now = 0;
    uint64_t granted = 0;
    std::map<uint32_t, uint64_t> perAddress;
    for (int step = 0; step < 200000; ++step) {
        now += random() % 2 == 0 ? 0 : random() % 3;
        const uint32_t querier = random() % (step % 2 == 0 ? 100000 : 50);
        QuerierState& state = limiter.Begin(querier, now);
        for (int answer = 0; answer < 4; ++answer) {
            const uint32_t length = 5 + random() % (DeviceRecord::MAX_ANSWER_LENGTH - 4);
            if (limiter.Take(state, length)) {
                granted += length;
                perAddress[querier] += length;
            }
        }
        ASSERT_LE(granted, total + total * now / 1000) << "at " << now << " ms";
    }
    EXPECT_GT(now, 9000u);
    EXPECT_GT(granted, total * now / 1000 / 2); // the budget is used, not just withheld
    for (const auto& [querier, bytes] : perAddress) {
        // A querier pushed out of the table starts afresh; only the 50 busy ones stay in.
        if (querier < 50) {
            EXPECT_LE(bytes, perQuerier + perQuerier * now / 1000) << querier;
        }
    }
}

TEST(OnLinkCheck, AnswersOnlyHostsOnASubnetOfTheReceivingInterface) {
    auto entry = [](uint32_t index, uint32_t address, int prefix, bool loopback = false,
                    uint32_t peer = 0) {
        const uint32_t mask = prefix == 0 ? 0 : ~0u << (32 - prefix);
        InterfaceAddress item;
        item.index = index;
        item.address = address;
        item.netmask =
            AddressFromOctets(static_cast<uint8_t>(mask >> 24), static_cast<uint8_t>(mask >> 16),
                              static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(mask));
        item.loopback = loopback;
        item.peer = peer;
        return item;
    };
    const std::vector<InterfaceAddress> interfaces = {
        entry(1, AddressFromOctets(127, 0, 0, 1), 8, true),
        entry(2, AddressFromOctets(192, 168, 1, 10), 24),
        entry(2, AddressFromOctets(10, 0, 0, 5), 30), // a second address on the same link
        entry(3, AddressFromOctets(172, 16, 5, 1), 32),
        entry(4, AddressFromOctets(100, 64, 0, 1), 32, false, AddressFromOctets(100, 64, 0, 2)),
        entry(5, AddressFromOctets(10, 20, 0, 1), 31),
    };
    const struct {
        uint8_t source[4];
        uint32_t index;
        bool allowed;
        const char* why;
    } cases[] = {
        {{192, 168, 1, 20}, 2, true, "a host on the subnet"},
        {{192, 168, 1, 10}, 2, true, "the interface itself (a looped-back multicast)"},
        {{192, 168, 2, 20}, 2, false, "another subnet"},
        {{8, 8, 8, 8}, 2, false, "a distant host"},
        {{192, 168, 1, 20}, 3, false, "the subnet of another interface"},
        {{192, 168, 1, 255}, 2, false, "the subnet's broadcast address"},
        {{192, 168, 1, 0}, 2, false, "the subnet's network address"},
        {{10, 0, 0, 6}, 2, true, "a host on the second subnet of the link"},
        {{10, 0, 0, 7}, 2, false, "the broadcast address of a /30"},
        {{10, 20, 0, 0}, 5, true, "the other host of a /31 link"},
        {{172, 16, 5, 2}, 3, false, "beside a /32 address"},
        {{172, 16, 5, 1}, 3, true, "a /32 address itself"},
        {{100, 64, 0, 2}, 4, true, "the peer of a point-to-point link"},
        {{100, 64, 0, 3}, 4, false, "beside the peer"},
        {{127, 0, 0, 1}, 1, true, "loopback on loopback"},
        {{127, 5, 6, 7}, 1, true, "any loopback address on loopback"},
        {{192, 168, 1, 10}, 1, true, "the host's own address on loopback"},
        {{192, 168, 1, 20}, 1, false, "a foreign address on loopback"},
        {{127, 0, 0, 1}, 2, false, "a loopback source on a real link"},
        {{0, 0, 0, 0}, 2, false, "no address"},
        {{224, 0, 0, 251}, 2, false, "a multicast group"},
        {{240, 0, 0, 1}, 2, false, "the reserved block"},
        {{255, 255, 255, 255}, 2, false, "the broadcast address"},
        {{192, 168, 1, 20}, 9, false, "an interface that is not listed"},
        {{192, 168, 1, 20}, 0, false, "an unknown receiving interface"},
    };
    for (const auto& c : cases) {
        const uint32_t source =
            AddressFromOctets(c.source[0], c.source[1], c.source[2], c.source[3]);
        EXPECT_EQ(IsOnLinkSource(source, c.index, interfaces), c.allowed) << c.why;
    }
    EXPECT_FALSE(IsOnLinkSource(AddressFromOctets(127, 0, 0, 1), 1, {}));
}

TEST(InterfaceCache, ReadsTheListAgainWhenItIsOldOrAnInterfaceIsNewButNotOnEveryQuery) {
    std::vector<InterfaceAddress> system = {
        {2, AddressFromOctets(192, 168, 1, 10), AddressFromOctets(255, 255, 255, 0), 0, false}};
    int loads = 0;
    int status = ST_OK;
    InterfaceCache cache([&](std::vector<InterfaceAddress>& list) {
        ++loads;
        list = system;
        return status;
    });
    const uint32_t neighbour = AddressFromOctets(192, 168, 1, 20);
    const uint32_t other = AddressFromOctets(192, 168, 7, 20);
    EXPECT_TRUE(cache.Allows(neighbour, 2, 5000)); // the first query reads the list
    EXPECT_EQ(loads, 1);
    for (uint64_t now = 5000; now < 15000; now += 100) {
        cache.Allows(neighbour, 2, now);
    }
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(cache.Allows(neighbour, 2, 15000)); // ten seconds old
    EXPECT_EQ(loads, 2);

    // A new interface: the next query on it reads the list, but a stream of queries on an
    // interface that stays unknown reads it at most once a second.
    system.push_back(
        {3, AddressFromOctets(192, 168, 7, 1), AddressFromOctets(255, 255, 255, 0), 0, false});
    EXPECT_TRUE(cache.Allows(other, 3, 16000));
    EXPECT_EQ(loads, 3);
    for (uint64_t now = 16000; now < 17000; now += 10) {
        EXPECT_FALSE(cache.Allows(other, 4, now));
    }
    EXPECT_EQ(loads, 3);
    EXPECT_FALSE(cache.Allows(other, 4, 17000));
    EXPECT_EQ(loads, 4);

    // A failed read keeps the list that was read before.
    status = ST_SYSTEM;
    system.clear();
    EXPECT_TRUE(cache.Allows(neighbour, 2, 30000));
    EXPECT_EQ(loads, 5);
    EXPECT_EQ(cache.RefreshCount(), 5u);
}

TEST(InterfaceList, ListsTheLoopbackInterfaceWithItsIndex) {
    std::vector<InterfaceAddress> addresses;
    ASSERT_EQ(ListInterfaceAddresses(addresses), ST_OK);
    bool found = false;
    for (const InterfaceAddress& item : addresses) {
        if (item.address == AddressFromOctets(127, 0, 0, 1)) {
            found = true;
            EXPECT_EQ(item.index, test::LoopbackInterfaceIndex());
            EXPECT_EQ(item.netmask, AddressFromOctets(255, 0, 0, 0));
            EXPECT_TRUE(item.loopback);
        }
    }
    EXPECT_TRUE(found);
}

} // namespace
} // namespace orvdsc::test
