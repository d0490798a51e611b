#include "discovery/engine/AnswerCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/DiscovererTestPeer.h"
#include "text/Memory.h"
#include "text/StringUtil.h"

namespace orvdsc::test {
namespace {

class PlainEndpoint : public Endpoint {
  public:
    explicit PlainEndpoint(uint32_t sourceAddress) : Endpoint(nullptr, sourceAddress, 80) {}
    void OnAdded() override {}
    void OnChanged() override {}
};

// Entries whose hashes share their low bits form long probe runs; removing some from the
// middle of a run must keep every other one reachable.
TEST(AnswerCache, ProbeRunsSurviveRemovalsAndGrowth) {
    AnswerCache cache;
    std::vector<std::unique_ptr<PlainEndpoint>> endpoints;
    std::vector<std::string> answers;
    for (uint32_t i = 0; i < 600; ++i) {
        endpoints.push_back(std::make_unique<PlainEndpoint>(i));
        answers.push_back("ORVPport=" + std::to_string(i) + "&_dp_vers=1");
        // Every hash falls into one of three home slots.
        uint64_t hash = (static_cast<uint64_t>(i) << 32) | (i % 3);
        cache.Remember(endpoints[i].get(), DupString(answers[i].c_str()),
                       static_cast<uint32_t>(answers[i].size()), hash);
    }
    for (uint32_t i = 0; i < 600; i += 2) {
        cache.Forget(endpoints[i].get());
    }
    for (uint32_t i = 0; i < 600; ++i) {
        uint64_t hash = (static_cast<uint64_t>(i) << 32) | (i % 3);
        Endpoint* found =
            cache.Find(i, answers[i].data(), static_cast<uint32_t>(answers[i].size()), hash);
        EXPECT_EQ(found, i % 2 == 0 ? nullptr : endpoints[i].get()) << i;
    }
    // The same bytes from another address, or other bytes with the same hash, are no hit.
    uint64_t hash1 = (1ull << 32) | 1;
    EXPECT_EQ(cache.Find(7, answers[1].data(), static_cast<uint32_t>(answers[1].size()), hash1),
              nullptr);
    EXPECT_EQ(cache.Find(1, "ORVPport=9&_dp_vers=1", 21, hash1), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Find(1, answers[1].data(), static_cast<uint32_t>(answers[1].size()), hash1),
              nullptr);
}

TEST(AnswerCache, ANewAnswerReplacesTheEndpointsOldOne) {
    AnswerCache cache;
    PlainEndpoint endpoint(5);
    const std::string first = "ORVPport=80&_dp_vers=1";
    const std::string second = "ORVPport=80&_dp_vers=1&x=1";
    uint64_t firstHash = AnswerCache::Hash(5, first.data(), static_cast<uint32_t>(first.size()));
    uint64_t secondHash = AnswerCache::Hash(5, second.data(), static_cast<uint32_t>(second.size()));
    EXPECT_NE(firstHash, secondHash);
    cache.Remember(&endpoint, DupString(first.c_str()), static_cast<uint32_t>(first.size()),
                   firstHash);
    cache.Remember(&endpoint, DupString(second.c_str()), static_cast<uint32_t>(second.size()),
                   secondHash);
    EXPECT_EQ(cache.Find(5, first.data(), static_cast<uint32_t>(first.size()), firstHash), nullptr);
    EXPECT_EQ(cache.Find(5, second.data(), static_cast<uint32_t>(second.size()), secondHash),
              &endpoint);
    // Without memory for the copy the endpoint is simply not cached.
    cache.Remember(&endpoint, nullptr, 0, 0);
    EXPECT_EQ(cache.Find(5, second.data(), static_cast<uint32_t>(second.size()), secondHash),
              nullptr);
    EXPECT_FALSE(test::DiscovererTestPeer::StateOf(endpoint).answerCached);
}

} // namespace
} // namespace orvdsc::test
