// Which interfaces the engine queries on, how it splits the socket options between the channel
// and itself, and how its diagnosis board keeps interfaces apart as they come and go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/engine/DiagnosisBoard.h"
#include "discovery/engine/EngineOptions.h"
#include "discovery/engine/NetInterface.h"
#include "discovery/engine/SocketUtil.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

// Builds one listing entry; callers pass the flags in the order up, loopback, multicast.
NetInterface Interface(uint32_t index, const char* name, uint32_t address, bool up, bool loopback,
                       bool multicast) {
    NetInterface entry;
    entry.index = index;
    entry.name = name;
    entry.address = address;
    entry.up = up;
    entry.loopback = loopback;
    entry.multicast = multicast;
    return entry;
}

const uint32_t LOOPBACK = AddressFromOctets(127, 0, 0, 1);
const uint32_t WIFI = AddressFromOctets(192, 168, 1, 5);
const uint32_t VPN = AddressFromOctets(10, 8, 0, 2);
const uint32_t BRIDGE = AddressFromOctets(172, 17, 0, 1);

// Joins the names with single spaces so a whole choice compares as one string; an empty list gives
// "".
std::string Names(const std::vector<NetInterface>& interfaces) {
    std::string names;
    for (const NetInterface& entry : interfaces) {
        names += (names.empty() ? "" : " ") + entry.name;
    }
    return names;
}

// With no names: each interface that is up, has multicast and a nonzero address, in listing order;
// the loopback is chosen only when no other interface qualifies, and only while it is up.
TEST(ChooseQueryInterfaces, EveryUpMulticastInterfaceWithAnAddressLoopbackOnlyAlone) {
    const NetInterface lo = Interface(1, "lo", LOOPBACK, true, true, false);
    const NetInterface wifi = Interface(2, "wlan0", WIFI, true, false, true);
    const NetInterface vpn = Interface(3, "tun0", VPN, true, false, true);
    const NetInterface bridge = Interface(4, "docker0", BRIDGE, true, false, true);
    const NetInterface down =
        Interface(5, "eth0", AddressFromOctets(192, 168, 2, 5), false, false, true);
    const NetInterface bare = Interface(6, "veth1", 0, true, false, true);
    const NetInterface noMulticast =
        Interface(7, "wg0", AddressFromOctets(10, 9, 0, 2), true, false, false);
    // Named lists are NULL-terminated; with names, a loopback is taken even without the multicast
    // flag, and a named interface that is absent or down gives no choice and no fallback to the
    // loopback.
    const char* const onlyWifi[] = {"wlan0", nullptr};
    const char* const loAndVpn[] = {"lo", "tun0", nullptr};
    const char* const absent[] = {"eth9", nullptr};
    const char* const downOne[] = {"eth0", nullptr};
    const struct Case {
        std::vector<NetInterface> listed;
        const char* const* names;
        const char* chosen;
    } cases[] = {
        {{lo, wifi, vpn, bridge, down, bare, noMulticast}, nullptr, "wlan0 tun0 docker0"},
        {{lo}, nullptr, "lo"},
        {{lo, down, bare, noMulticast}, nullptr, "lo"},
        {{Interface(1, "lo", LOOPBACK, false, true, false)}, nullptr, ""},
        {{}, nullptr, ""},
        {{lo, wifi, vpn}, onlyWifi, "wlan0"},
        {{lo, wifi, vpn}, loAndVpn, "tun0 lo"},
        {{lo, wifi}, absent, ""},
        {{lo, down}, downOne, ""},
    };
    // In the lo-and-tun0 case the loopback comes after tun0, even though it is listed and named
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(Names(c.listed));
        EXPECT_EQ(Names(ChooseQueryInterfaces(c.listed, c.names)), c.chosen);
    }
}

// The engine keeps mcast-all groups and rcvbuf-try sizes for itself, and passes everything else,
// unknown options included, to the channel as a NULL-terminated list.
TEST(SplitEngineOptions, TheEngineTakesItsOwnOptionsAndPassesTheRestOn) {
    const char* const options[] = {"bind:127.0.0.1",
                                   "mcast-all:238.17.40.9",
                                   "rcvbuf-try:0x1000",
                                   "mcast:238.17.40.9,10.1.0.1",
                                   "mcast:239.1.1.1",
                                   "rcvbuf:65536",
                                   "frobnicate",
                                   "rcvbuf-try:4194304",
                                   nullptr};
    EngineOptions split;
    ASSERT_EQ(SplitEngineOptions(options, split), ST_OK);
    std::vector<std::string> passed;
    for (const char* option : split.channelOptions) {
        passed.push_back(option != nullptr ? option : "(end)");
    }
    EXPECT_EQ(passed,
              (std::vector<std::string>{"bind:127.0.0.1", "mcast:238.17.40.9,10.1.0.1",
                                        "mcast:239.1.1.1", "rcvbuf:65536", "frobnicate", "(end)"}));
    // The mcast-all group is taken out of the channel options.
    EXPECT_EQ(split.everyInterfaceGroups, std::vector<uint32_t>{AddressFromOctets(238, 17, 40, 9)});
    // Sizes are read with their base prefix, so 0x1000 becomes 4096, and they keep their order.
    EXPECT_EQ(split.receiveBufferWishes, (std::vector<uint32_t>{4096, 4194304}));
    // A per-interface mcast option is passed on whole, and the engine also notes its interface
    // address as one to send on.
    EXPECT_EQ(split.sendInterfaces, std::vector<uint32_t>{AddressFromOctets(10, 1, 0, 1)});
    EXPECT_TRUE(split.QueriesPerInterface());

    const char* const plain[] = {"mcast:238.17.40.9", nullptr};
    // The same EngineOptions is reused: the channel list has just the one option plus its
    // terminator, so the call replaces the earlier contents instead of adding to them.
    ASSERT_EQ(SplitEngineOptions(plain, split), ST_OK);
    EXPECT_FALSE(split.QueriesPerInterface()) << "a join on any interface sends as it did";
    EXPECT_EQ(split.channelOptions.size(), 2u);
}

// Interfaces keep their records, and so their counts, when they go away; an index that comes
// back under another name is another interface; the configured names decide what is inside.
TEST(DiagnosisBoard, RecordsFollowTheListingAndKeepTheirCounts) {
    const char* const names[] = {"wlan0", nullptr};
    // Only wlan0 is configured, so only a record of that name counts as included.
    DiagnosisBoard board(names);
    const NetInterface lo = Interface(1, "lo", LOOPBACK, true, true, false);
    const NetInterface wifi = Interface(2, "wlan0", WIFI, true, false, true);
    // The second list holds the interfaces that are queried; lo is listed but not queried.
    board.TakeListing({lo, wifi}, {wifi});
    DiagnosisBoard::Record* wifiRecord = board.Find(2);
    ASSERT_NE(wifiRecord, nullptr);
    EXPECT_STREQ(wifiRecord->Name(), "wlan0");
    EXPECT_TRUE(wifiRecord->Included());
    EXPECT_FALSE(board.Find(1)->Included());
    wifiRecord->CountQuery();
    wifiRecord->Count(AnswerFate::ACCEPTED);
    wifiRecord->Count(AnswerFate::WRONG_VERSION);
    // Unknown() holds datagrams from no known interface; in the snapshot it appears as index 0
    // with an empty name.
    board.Unknown().Count(AnswerFate::EMPTY_OR_OVERLONG);
    EXPECT_EQ(board.Find(9), nullptr);
    // Adopt(9) creates a record named "#9"; Find drops it after the next listing, but the snapshot
    // keeps it with its counts.
    board.Adopt(9).Count(AnswerFate::NOT_AN_ANSWER);
    board.CountRound(false);
    board.CountRound(true);
    board.CountOverflow(40);

    // wlan0 goes; index 2 comes back as another interface.
    const NetInterface renamed = Interface(2, "eth1", WIFI, true, false, true);
    // Index 2 now has another name, so it gets a new record; the old record keeps its name and
    // counts.
    board.TakeListing({lo, renamed}, {renamed});
    ASSERT_NE(board.Find(2), nullptr);
    EXPECT_STREQ(board.Find(2)->Name(), "eth1");
    EXPECT_STREQ(wifiRecord->Name(), "wlan0") << "names stay valid";
    EXPECT_EQ(board.Find(9), nullptr) << "an adopted index leaves with the next listing";

    DiscoveryDiagnosis copy = board.Snapshot();
    std::vector<std::string> order;
    for (const InterfaceDiagnosis& entry : copy.interfaces) {
        order.push_back(std::to_string(entry.index) + ":" + entry.name);
    }
    // The unknown record comes first, then records by index; at index 2 the departed wlan0 comes
    // before eth1.
    EXPECT_EQ(order, (std::vector<std::string>{"0:", "1:lo", "2:wlan0", "2:eth1", "9:#9"}));
    const InterfaceDiagnosis* gone = copy.Find("wlan0");
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(gone->present);
    EXPECT_FALSE(gone->queried);
    EXPECT_EQ(gone->figures.queriesSent, 1u);
    // Both fates count as received datagrams (one accepted, one rejected); the query is counted
    // apart from them.
    EXPECT_EQ(gone->figures.DatagramsReceived(), 2u);
    EXPECT_EQ(gone->figures.AnswersAccepted(), 1u);
    EXPECT_EQ(gone->figures.DatagramsRejected(), 1u);
    const InterfaceDiagnosis* now = copy.Find("eth1");
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->present && now->queried && now->up);
    // eth1 is not included because inclusion goes by the configured names, not by the index it
    // took over.
    EXPECT_FALSE(now->included);
    EXPECT_EQ(now->address, WIFI);
    // 4 = wlan0's 2 + the unknown record's 1 + #9's 1.
    EXPECT_EQ(copy.Total().DatagramsReceived(), 4u);
    EXPECT_EQ(copy.Total().Count(AnswerFate::EMPTY_OR_OVERLONG), 1u);
    EXPECT_EQ(copy.queryRounds, 2u);
    EXPECT_EQ(copy.earlyRounds, 1u);
    EXPECT_EQ(copy.receiveOverflow, 40u);
}

TEST(AnswerFate, EveryFateHasAKeyAndWords) {
    // Every fate below ANSWER_FATE_COUNT needs a non-empty key and text.
    for (std::size_t fate = 0; fate < ANSWER_FATE_COUNT; ++fate) {
        EXPECT_STRNE(AnswerFateKey(static_cast<AnswerFate>(fate)), "");
        EXPECT_STRNE(AnswerFateText(static_cast<AnswerFate>(fate)), "");
    }
    EXPECT_STREQ(AnswerFateKey(AnswerFate::WRONG_VERSION), "wrong_version");
    EXPECT_STREQ(AnswerFateText(AnswerFate::EMPTY_OR_OVERLONG), "empty or overlong");
}

} // namespace
} // namespace orvdsc::test
