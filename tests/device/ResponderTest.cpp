// The responder library answering raw queries over loopback, its budgets, and ordinary
// discovery through it. The flood from forged addresses is in ResponderAmplificationTest.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "discovery/device/Responder.h"
#include "discovery/engine/SocketUtil.h"
#include "discovery/engine/UdpChannel.h"
#include "integration/LoopbackRig.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

const uint32_t LOOPBACK = AddressFromOctets(127, 0, 0, 1);

// A responder on its own thread and a querier channel that collects the answers. The limits
// are lifted unless a test sets them in `config` before Start.
class ResponderRig : public ::testing::Test {
  protected:
    ResponderRig() { config.answersPerSecond = 0; }
    void Start(const std::vector<std::pair<std::string, uint32_t>>& devices) {
        for (const auto& device : devices) {
            ASSERT_EQ(responder.AddDevice(device.first.c_str(), device.second), ST_OK);
        }
        const char* const options[] = {"bind:127.0.0.1", nullptr};
        ASSERT_EQ(querier.Open(querierPort, options), ST_OK);
        config.queryPort = 0;
        config.defaultResponsePort = querierPort;
        config.socketOptions = {"bind:127.0.0.1"};
        ASSERT_EQ(responder.Open(config), ST_OK);
        serving = std::thread([this] { responder.Run(); });
    }
    void TearDown() override {
        responder.Stop();
        if (serving.joinable()) {
            serving.join();
        }
    }
    // Sends a query and waits until the responder has handled it: a valid marker query that
    // no device answers follows it, and queries are handled in order.
    void Query(const std::string& text, bool valid = true) {
        uint64_t seen = responder.QueriesSeen();
        ASSERT_EQ(querier.SendTo(text.data(), static_cast<uint32_t>(text.size()), LOOPBACK,
                                 responder.QueryPort()),
                  ST_OK);
        const std::string marker = "ORVQ%5Fdp%5Fvers=1&class=%00marker";
        static_cast<void>(querier.SendTo(marker.data(), static_cast<uint32_t>(marker.size()),
                                         LOOPBACK, responder.QueryPort()));
        ASSERT_TRUE(responder.WaitForQueries(seen + (valid ? 2 : 1), 5000));
    }
    // Every answer already queued, as "address answer".
    std::multiset<std::string> Answers() {
        std::multiset<std::string> answers;
        char buffer[1380];
        for (;;) {
            uint32_t length = sizeof buffer - 1;
            uint32_t from = 0;
            uint16_t fromPort = 0;
            // Answers are sent before the query counts as handled, so they are all queued.
            if (querier.Receive(buffer, length, from, fromPort, 0) != ST_OK) {
                return answers;
            }
            char dotted[16];
            FormatDottedQuad(from, dotted);
            answers.insert(std::string(dotted) + " " + std::string(buffer, length));
        }
    }

    ResponderConfig config;
    Responder responder;
    UdpChannel querier;
    uint16_t querierPort = 0;
    std::thread serving;
};

TEST_F(ResponderRig, AnswersValidQueriesForTheNamedClassesFromEachSource) {
    Start({{"port=1&class=printer", 0},
           {"port=2&class=camera", 0},
           {"port=3", AddressFromOctets(127, 0, 0, 2)}});
    Query("ORVQ%5Fdp%5Fvers=1");
    EXPECT_EQ(Answers(),
              (std::multiset<std::string>{"127.0.0.1 ORVPport=1&class=printer&%5Fdp%5Fvers=1",
                                          "127.0.0.1 ORVPport=2&class=camera&%5Fdp%5Fvers=1",
                                          "127.0.0.2 ORVPport=3&%5Fdp%5Fvers=1"}));
    Query("ORVQ%5Fdp%5Fvers=1&class=camera&class=scanner");
    EXPECT_EQ(Answers(),
              (std::multiset<std::string>{"127.0.0.1 ORVPport=2&class=camera&%5Fdp%5Fvers=1"}));
    for (const char* ignored : {"ORVQ%5Fdp%5Fvers=2", "ORVP%5Fdp%5Fvers=1", "ORVQclass=camera",
                                "ORVQ%5Fdp%5Fvers=1&%5Fresp%5Fport=0"}) {
        Query(ignored, false);
        EXPECT_TRUE(Answers().empty()) << ignored;
    }
}

TEST_F(ResponderRig, AnswersGoToTheNamedResponsePort) {
    Start({{"port=1", 0}});
    UdpChannel other;
    uint16_t otherPort = 0;
    const char* const options[] = {"bind:127.0.0.1", nullptr};
    ASSERT_EQ(other.Open(otherPort, options), ST_OK);
    Query("ORVQ%5Fdp%5Fvers=1&%5Fresp%5Fport=" + std::to_string(otherPort));
    EXPECT_TRUE(Answers().empty());
    char buffer[1380];
    uint32_t length = sizeof buffer - 1;
    uint32_t from = 0;
    uint16_t fromPort = 0;
    ASSERT_EQ(other.Receive(buffer, length, from, fromPort, 5), ST_OK);
    EXPECT_EQ(std::string(buffer, length), "ORVPport=1&%5Fdp%5Fvers=1");
}

TEST_F(ResponderRig, PaysAnswerBytesFromTheQueriersBudgetAndResumesWhereItStopped) {
    // Twenty answers of equal length; the querier may have five of them a second.
    const std::string descr = "&descr=" + std::string(280, 'd');
    std::vector<std::pair<std::string, uint32_t>> devices;
    for (int port = 101; port <= 120; ++port) {
        devices.emplace_back("port=" + std::to_string(port) + descr, 0);
    }
    const std::string first = "127.0.0.1 ORVPport=101" + descr + "&%5Fdp%5Fvers=1";
    const auto length = static_cast<uint32_t>(first.size() - 10);
    ASSERT_GT(5 * length, DeviceRecord::MAX_ANSWER_LENGTH);
    std::atomic<uint64_t> now{1000};
    config.clock = [&now] { return now.load(); };
    config.answersPerSecond = 1000;
    config.querierBytesPerSecond = 5 * length;
    config.totalBytesPerSecond = 1000000;
    Start(devices);
    auto ports = [](const std::multiset<std::string>& answers) {
        std::set<int> found;
        for (const std::string& answer : answers) {
            found.insert(std::stoi(answer.substr(answer.find("port=") + 5)));
        }
        return found;
    };

    Query("ORVQ%5Fdp%5Fvers=1");
    std::multiset<std::string> answers = Answers();
    EXPECT_EQ(answers.count(first), 1u);
    EXPECT_EQ(ports(answers), (std::set<int>{101, 102, 103, 104, 105}));
    EXPECT_EQ(responder.AnswersWithheld(), 15u);

    Query("ORVQ%5Fdp%5Fvers=1"); // at the same moment: the budget is spent
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(responder.QueriesOverBudget(), 1u);

    now += 600; // three answers' worth later, the next three devices in turn
    Query("ORVQ%5Fdp%5Fvers=1");
    EXPECT_EQ(ports(Answers()), (std::set<int>{106, 107, 108}));
    EXPECT_EQ(responder.AnswersSent(), 8u);
    EXPECT_EQ(responder.BytesSent(), 8u * length);
    EXPECT_EQ(responder.AnswersWithheld(), 15u + 20u + 17u);
    EXPECT_EQ(responder.DatagramsOffLink(), 0u);
}

// Ordinary use under the default budgets: three clients at their own addresses, each with the
// engine's own pacing, find every one of a dozen devices, and over their next rounds of queries
// the responder answers every query in full.
TEST(ResponderLegitimateUse, AFewClientsFindEveryDeviceAndNothingIsWithheld) {
    std::vector<std::string> devices;
    for (int i = 0; i < 12; ++i) {
        devices.push_back("port=" + std::to_string(8000 + i) +
                          "&scheme=http&descr=Lab%20printer%20" + std::to_string(i) +
                          "&class=printer&icon_name=printer");
    }
    Responder responder;
    for (const std::string& device : devices) {
        ASSERT_EQ(responder.AddDevice(device.c_str(), 0), ST_OK);
    }
    ResponderConfig config; // the default budgets
    config.queryPort = 0;
    config.socketOptions = {"bind:127.0.0.1"};
    ASSERT_EQ(responder.Open(config), ST_OK);
    std::thread serving([&] { responder.Run(); });

    const char* const addresses[] = {"bind:127.0.0.2", "bind:127.0.0.3", "bind:127.0.0.4"};
    std::vector<std::unique_ptr<test::LoopbackConfig>> configs;
    std::vector<std::unique_ptr<test::RunningEngine>> clients;
    for (const char* address : addresses) {
        configs.push_back(std::make_unique<test::LoopbackConfig>(responder.QueryPort()));
        configs.back()->options[0] = address;
        clients.push_back(std::make_unique<test::RunningEngine>(configs.back()->config));
        ASSERT_EQ(clients.back()->startStatus, ST_OK);
    }
    for (auto& client : clients) {
        EXPECT_TRUE(client->discoverer.WaitUntil([](const std::vector<test::EngineEvent>& events) {
            for (int i = 0; i < 12; ++i) {
                if (!test::HasAdded(events, "http://127.0.0.1:" + std::to_string(8000 + i) + "/")) {
                    return false;
                }
            }
            return true;
        }));
    }
    // A few rounds of queries each, as the clients keep asking.
    EXPECT_TRUE(responder.WaitForQueries(3 * 3, 20000));
    clients.clear();
    responder.Stop();
    serving.join();
    EXPECT_EQ(responder.AnswersWithheld(), 0u);
    EXPECT_EQ(responder.QueriesOverBudget(), 0u);
    EXPECT_EQ(responder.DatagramsOffLink(), 0u);
    EXPECT_EQ(responder.AnswersSent(), responder.QueriesSeen() * 12u);
}

} // namespace
} // namespace orvdsc::test
