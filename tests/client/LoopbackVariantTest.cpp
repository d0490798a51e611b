// A content variant as the end-to-end tests use it: the shipping content with its own discovery
// defaults and string changes, everything else unchanged.

#include "discovery/client/ContentStore.h"
#include "discovery/client/ProgramContent.h"
#include "discovery/client/WindowSourcePlan.h"
#include "discovery/engine/DiscoveryConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

TEST(LoopbackVariant, ChangesOnlyWhatItNames) {
    const ProgramContent& content = GetProgramContent();
    ContentStore store(content);
    EXPECT_STREQ(content.variant, "loopback");
    const DiscoveryConfig& d = store.DiscoveryDefaults();
    EXPECT_EQ(d.queryPort, 41176);
    EXPECT_EQ(d.responsePort, 41175);
    EXPECT_STREQ(d.queryAddress, "127.0.0.1");
    ASSERT_NE(d.socketOptions, nullptr);
    EXPECT_STREQ(d.socketOptions[0], "bind:127.0.0.1");
    EXPECT_EQ(d.socketOptions[1], nullptr) << "no multicast membership";
    EXPECT_EQ(d.bufferSize, 1380u);
    EXPECT_EQ(d.classes, nullptr);
    EXPECT_EQ(store.LoadStringAlloc(19), "20");
    EXPECT_EQ(store.LoadStringAlloc(21), "1");
    EXPECT_EQ(store.LoadStringAlloc(22), "6");
    EXPECT_EQ(store.LoadStringAlloc(2), "Embedded Webserver Discovery");
    EXPECT_EQ(store.LoadStringAlloc(25), "10000:20000");
    uint32_t size = 0;
    EXPECT_NE(store.FindResourceData("content", "root", size), nullptr);
    EXPECT_EQ(size, 412u);
}

// A build that must stay on this machine keeps the other sources there, too; the shipping
// defaults start both everywhere.
TEST(LoopbackVariant, KeepsTheOtherSourcesOnThisMachine) {
    ContentStore store(GetProgramContent());
    const WindowSourcePlan loopback = PlanWindowSources(store.DiscoveryDefaults());
    EXPECT_FALSE(loopback.dnsSd);
    EXPECT_TRUE(loopback.ssdp);
    EXPECT_EQ(loopback.ssdpInterfaces, std::vector<std::string>{"lo"});
    const WindowSourcePlan shipping = PlanWindowSources(ShippingDiscoveryDefaults());
    EXPECT_TRUE(shipping.dnsSd);
    EXPECT_TRUE(shipping.ssdp);
    EXPECT_TRUE(shipping.ssdpInterfaces.empty());
}

} // namespace
} // namespace orvdsc::test
