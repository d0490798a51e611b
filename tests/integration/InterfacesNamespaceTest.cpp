// Discovery on every interface against the real kernel: this test's private network namespace
// is joined by veth pairs to namespaces of devices, with the default route through one of them.
// The shipping defaults must find the devices behind every link and tag each with its link;
// "mcast:G,I" must send out of I only; a link that comes while discovery runs must be taken up.
// Nothing here exists outside the namespaces the test makes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "discovery/engine/Discoverer.h"
#include "discovery/engine/SocketUtil.h"
#include "integration/LoopbackRig.h"
#include "integration/NamespaceRig.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

using Events = std::vector<EngineEvent>;

const char MARK[] = "ORVDSC_INTERFACES_NETNS_CHILD";

// Runs `body` inside a private network namespace: here when this is the child that was started
// for it, else by starting that child.
void RunPrivately(const char* filter, const std::function<void()>& body) {
    if (InNamespaceChild(MARK)) {
        ASSERT_TRUE(OnlyLoopbackExists()) << "refusing to make interfaces outside a private "
                                             "network namespace";
        body();
        return;
    }
    const int status = RunInPrivateNamespace(MARK, filter);
    if (status < 0) {
        GTEST_SKIP() << "private network namespaces are not permitted here (unshare -n failed); "
                        "the loopback tests cover the engine instead";
    }
    EXPECT_EQ(status, 0) << "the run inside the namespace failed (output above)";
}

// The two links: A carries the default route, B does not.
struct TwoLinks {
    DeviceNamespace a{"lnka", "10.1.0.1", "deva", "10.1.0.2", {"port=8080&descr=A"}};
    DeviceNamespace b{"lnkb", "10.2.0.1", "devb", "10.2.0.2", {"port=8081&descr=B"}};
};

const char DEVICE_A[] = "http://10.1.0.2:8080/";
const char DEVICE_B[] = "http://10.2.0.2:8081/";

TEST(InterfacesNamespace, DevicesBehindEveryLinkAreFoundAndTaggedWithTheirLink) {
    RunPrivately("InterfacesNamespace.DevicesBehindEveryLink*", [] {
        TwoLinks links;
        ASSERT_TRUE(links.a.Ready() && links.b.Ready()) << "veth links cannot be made here";
        ASSERT_TRUE(Shell("ip route add default via 10.1.0.2 dev lnka"));
        const DiscoveryConfig config = ShippingDiscoveryDefaults();
        RunningEngine engine(config);
        ASSERT_EQ(engine.startStatus, ST_OK);
        EXPECT_TRUE(engine.discoverer.WaitUntil([](const Events& events) {
            return HasAdded(events, DEVICE_A, "lnka") && HasAdded(events, DEVICE_B, "lnkb");
        }));

        // The count of an answer follows its event (the worker counts once it has handled it).
        DiscoveryDiagnosis diagnosis;
        EXPECT_TRUE(WaitForCondition([&] {
            diagnosis = engine.discoverer.Diagnosis();
            const InterfaceDiagnosis* a = diagnosis.Find("lnka");
            const InterfaceDiagnosis* b = diagnosis.Find("lnkb");
            return a != nullptr && b != nullptr && a->figures.AnswersAccepted() >= 1 &&
                   b->figures.AnswersAccepted() >= 1;
        }));
        EXPECT_TRUE(diagnosis.followsInterfaces);
        for (const char* name : {"lnka", "lnkb"}) {
            SCOPED_TRACE(name);
            const InterfaceDiagnosis* link = diagnosis.Find(name);
            ASSERT_NE(link, nullptr);
            EXPECT_TRUE(link->queried && link->present && link->up);
            EXPECT_GE(link->figures.queriesSent, 1u);
            EXPECT_GE(link->figures.AnswersAccepted(), 1u);
            EXPECT_EQ(link->figures.DatagramsRejected(), 0u);
        }
        EXPECT_EQ(diagnosis.Find("lnka")->address, AddressFromOctets(10, 1, 0, 1));
        const InterfaceDiagnosis* loopback = diagnosis.Find("lo");
        ASSERT_NE(loopback, nullptr);
        EXPECT_FALSE(loopback->queried) << "loopback only when it is the only interface";
        EXPECT_EQ(loopback->figures.queriesSent, 0u);
    });
}

TEST(InterfacesNamespace, McastWithAnInterfaceSendsOutOfThatInterfaceOnly) {
    RunPrivately("InterfacesNamespace.McastWithAnInterface*", [] {
        TwoLinks links;
        ASSERT_TRUE(links.a.Ready() && links.b.Ready()) << "veth links cannot be made here";
        ASSERT_TRUE(Shell("ip route add default via 10.1.0.2 dev lnka"));
        DiscoveryConfig config = ShippingDiscoveryDefaults();
        const char* const options[] = {"mcast:238.17.40.9,10.2.0.1", nullptr};
        config.socketOptions = options;
        RunningEngine engine(config);
        ASSERT_EQ(engine.startStatus, ST_OK);
        EXPECT_TRUE(engine.discoverer.WaitUntil(
            [](const Events& events) { return HasAdded(events, DEVICE_B, "lnkb"); }));
        // Three rounds out of B, all seen there; none reached A, behind the default route.
        ASSERT_TRUE(engine.discoverer.WaitForRounds(3));
        EXPECT_TRUE(links.b.Devices().WaitForQueries(3, 10000));
        EXPECT_EQ(links.a.Devices().QueriesSeen(), 0u);
        EXPECT_FALSE(HasAdded(engine.discoverer.Events(), DEVICE_A));
        const DiscoveryDiagnosis diagnosis = engine.discoverer.Diagnosis();
        ASSERT_NE(diagnosis.Find("lnkb"), nullptr);
        EXPECT_GE(diagnosis.Find("lnkb")->figures.queriesSent, 3u);
        EXPECT_FALSE(diagnosis.Find("lnkb")->queried) << "no interface is chosen for mcast-all";
        ASSERT_NE(diagnosis.Find("lnka"), nullptr);
        EXPECT_EQ(diagnosis.Find("lnka")->figures.queriesSent, 0u);
    });
}

TEST(InterfacesNamespace, ALinkThatComesWhileDiscoveryRunsIsTakenUpAndOneThatGoesIsLeft) {
    RunPrivately("InterfacesNamespace.ALinkThatComes*", [] {
        DeviceNamespace a("lnka", "10.1.0.1", "deva", "10.1.0.2", {"port=8080&descr=A"});
        ASSERT_TRUE(a.Ready()) << "veth links cannot be made here";
        ASSERT_TRUE(Shell("ip route add default via 10.1.0.2 dev lnka"));
        DiscoveryConfig config = ShippingDiscoveryDefaults();
        config.queryInterval = 30; // the new link must not wait for the pace
        RunningEngine engine(config);
        ASSERT_EQ(engine.startStatus, ST_OK);
        ASSERT_TRUE(engine.discoverer.WaitUntil(
            [](const Events& events) { return HasAdded(events, DEVICE_A, "lnka"); }));

        DeviceNamespace b("lnkb", "10.2.0.1", "devb", "10.2.0.2", {"port=8081&descr=B"});
        ASSERT_TRUE(b.Ready());
        EXPECT_TRUE(engine.discoverer.WaitUntil(
            [](const Events& events) { return HasAdded(events, DEVICE_B, "lnkb"); },
            std::chrono::seconds(10)));
        const std::vector<QueryRound> rounds = engine.discoverer.Rounds();
        ASSERT_GE(rounds.size(), 2u);
        EXPECT_TRUE(rounds.back().early);
        EXPECT_EQ(rounds.back().interfaces, 2u);

        ASSERT_TRUE(b.RemoveLink());
        EXPECT_TRUE(WaitForCondition([&] {
            const DiscoveryDiagnosis diagnosis = engine.discoverer.Diagnosis();
            const InterfaceDiagnosis* gone = diagnosis.Find("lnkb");
            return gone != nullptr && !gone->present && !gone->queried &&
                   gone->figures.AnswersAccepted() >= 1;
        })) << "the link that went keeps its counts and is no longer queried";
    });
}

} // namespace
} // namespace orvdsc::test
