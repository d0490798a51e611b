/*
 * Checks the startup pieces of discovery: the class list read from a resource, numeric overrides
 * from the string table, refused engine starts, the cleanup after a factory that makes nothing,
 * and the shipping defaults. FakeResources and FakeStrings act as the resource and string-table
 * lookups and serve whatever bytes or texts a test puts in their fields. Each test changes its own
 * copy of ShippingDiscoveryDefaults, except the one that goes through StartDiscovery and then
 * reads the working configuration.
 */
#include "discovery/engine/DiscoveryLifecycle.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "discovery/engine/DiscoveryConfig.h"
#include "discovery/engine/DiscoveryEnvironment.h"
#include "engine/DiscovererTestPeer.h"
#include "engine/RecordingDiscoverer.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

class FakeResources : public ResourceLookup {
  public:
    const void* FindResourceData(const char* type, const char* name,
                                 std::size_t& size) const override {
        // Only a resource of type "list" named "class" exists; any other request, or present set
        // to false, gets nullptr.
        if (!present || std::string(type) != "list" || std::string(name) != "class") {
            return nullptr;
        }
        size = bytes.size();
        return bytes.data();
    }
    bool present = true;
    std::string bytes;
};

class FakeStrings : public StringTableLookup {
  public:
    std::optional<std::string> LoadStringAlloc(unsigned id) const override {
        auto found = texts.find(id);
        if (found == texts.end()) {
            // An id without text reads as no override.
            return std::nullopt;
        }
        return found->second;
    }
    std::map<unsigned, std::string> texts;
};

std::vector<std::string> Names(const char* const* list) {
    std::vector<std::string> names;
    for (; list != nullptr && *list != nullptr; ++list) {
        names.emplace_back(*list);
    }
    return names;
}

TEST(LoadClassList, SplitsTheResourceAtItsNulBytes) {
    const struct {
        bool present;
        std::string bytes;
        bool result;
        bool hasList;
        std::vector<std::string> names;
    } cases[] = {
        {false, "", true, false, {}},
        {true, "", true, false, {}},
        {true, std::string("printer\0camera\0", 15), true, true, {"printer", "camera"}},
        {true, std::string("\0", 1), true, true, {}},
        {true, std::string("a\0\0b\0", 5), true, true, {"a", "", "b"}},
        {true, std::string("\0\0", 2), true, true, {""}},
        {true, "printer", false, false, {}},
    };
    // An absent or empty resource succeeds with no list. "a\0\0b\0" keeps the empty name in the
    // middle, a lone NUL gives a list with no names, two NULs give one empty name, and bytes
    // without a final NUL fail and leave no list.
    for (const auto& c : cases) {
        FakeResources resources;
        resources.present = c.present;
        resources.bytes = c.bytes;
        DiscoveryConfig config = ShippingDiscoveryDefaults();
        ClassListHolder holder;
        EXPECT_EQ(LoadClassList(&resources, config, holder), c.result);
        EXPECT_EQ(config.classes != nullptr, c.hasList);
        EXPECT_EQ(Names(config.classes), c.names);
    }
}

TEST(ApplyStringOverrides, ReadsNumbersWithBaseZero) {
    const struct {
        const char* interval;
        const char* expiry;
        uint32_t queryInterval;
        uint32_t expirySeconds;
    } cases[] = {
        {"10", "abc", 10, 0},
        {"0x10", nullptr, 16, 50},
        {"010", "", 8, 50},
        {nullptr, "7", 2, 7},
        {" 3", "99999999999", 3, 4294967295u},
    };
    // Numbers are read with base 0: "0x10" gives 16, "010" gives 8, and a leading space is
    // skipped. "abc" gives 0 rather than keeping the default, an empty or missing text keeps 2 and
    // 50, and an overlong number stops at 4294967295.
    for (const auto& c : cases) {
        FakeStrings strings;
        if (c.interval != nullptr) {
            strings.texts[STRING_QUERY_INTERVAL] = c.interval;
        }
        if (c.expiry != nullptr) {
            strings.texts[STRING_EXPIRY_SECONDS] = c.expiry;
        }
        DiscoveryConfig config = ShippingDiscoveryDefaults();
        ApplyStringOverrides(&strings, config);
        EXPECT_EQ(config.queryInterval, c.queryInterval);
        EXPECT_EQ(config.expirySeconds, c.expirySeconds);
    }
}

// A start that could not be stopped safely, or would receive into a buffer with no room, is
// refused before anything is opened.
TEST(StartEngine, RefusesWithoutExitSignalOrWithATinyBuffer) {
    DiscoveryConfig config = ShippingDiscoveryDefaults();
    test::RecordingDiscoverer withoutSignal(config);
    // No exit event was created, so the start is refused and nothing runs.
    EXPECT_EQ(withoutSignal.StartEngine(), ST_BAD_ARG);
    EXPECT_FALSE(withoutSignal.IsRunning());
    config.bufferSize = 1;
    test::RecordingDiscoverer tiny(config);
    ASSERT_TRUE(tiny.CreateExitEvent());
    // Even with an exit event, a one-byte buffer is refused, and no datagram buffer is allocated.
    EXPECT_EQ(tiny.StartEngine(), ST_BAD_ARG);
    EXPECT_EQ(test::DiscovererTestPeer(tiny).DatagramBuffer(), nullptr);
}

// A factory that makes nothing, after the class list was loaded: the start fails and releases
// the list, and the working configuration must not keep pointing at it (reading the names
// afterwards was a use after free).
TEST(StartDiscovery, AFactoryThatMakesNothingLeavesNoClassListBehind) {
    class NoDiscoverer : public DiscovererFactory {
      public:
        Discoverer* CreateDiscoverer(const DiscoveryConfig&) override { return nullptr; }
    };
    FakeResources resources;
    resources.bytes = std::string("printer\0camera\0", 15);
    NoDiscoverer factory;
    DiscoveryEnvironment environment;
    // The resource holds two class names, so the list is loaded before the factory is called.
    environment.defaults = &ShippingDiscoveryDefaults();
    environment.resources = &resources;
    environment.factory = &factory;
    EXPECT_FALSE(StartDiscovery(environment));
    EXPECT_EQ(CurrentDiscoverer(), nullptr);
    // After the failed start, the working configuration reads as having no class list at all.
    EXPECT_EQ(Names(WorkingDiscoveryConfig().classes), std::vector<std::string>{});
    EXPECT_EQ(WorkingDiscoveryConfig().classes, nullptr);
}

TEST(DiscoveryConfig, ShippingDefaults) {
    const DiscoveryConfig& config = ShippingDiscoveryDefaults();
    EXPECT_EQ(config.queryPort, 1176);
    EXPECT_EQ(config.responsePort, 1175);
    EXPECT_EQ(Names(config.socketOptions),
              (std::vector<std::string>{"mcast-all:238.17.40.9", "rcvbuf-try:4194304"}));
    EXPECT_EQ(config.interfaces, nullptr);
    // The query address is the same group that the mcast-all option joins on every interface.
    EXPECT_STREQ(config.queryAddress, "238.17.40.9");
    EXPECT_EQ(config.bufferSize, 1380u);
    EXPECT_EQ(config.queryInterval, 2u);
    EXPECT_EQ(config.expirySeconds, 50u);
    EXPECT_EQ(config.classes, nullptr);
    EXPECT_EQ(config.maxEndpoints, 10000u);
    EXPECT_EQ(config.maxEndpointsPerAddress, 16u);
}

} // namespace
} // namespace orvdsc::test
