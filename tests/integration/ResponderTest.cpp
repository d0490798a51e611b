// The responder library answering raw queries over loopback.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "discovery/device/Responder.h"
#include "discovery/engine/SocketUtil.h"
#include "discovery/engine/UdpChannel.h"
#include "text/Status.h"

namespace orvdsc {
namespace {

// The loopback address, in the form that SendTo and AddDevice take.
const uint32_t LOOPBACK = AddressFromOctets(127, 0, 0, 1);

// A responder on its own thread and a querier channel that collects the answers.
class ResponderRig : public ::testing::Test {
  protected:
    void Start(const std::vector<std::pair<std::string, uint32_t>>& devices, uint32_t rate = 0) {
        for (const auto& device : devices) {
            ASSERT_EQ(responder.AddDevice(device.first.c_str(), device.second), ST_OK);
        }
        const char* const options[] = {"bind:127.0.0.1", nullptr};
        ASSERT_EQ(querier.Open(querierPort, options), ST_OK);
        ResponderConfig config;
        config.queryPort = 0;
        config.defaultResponsePort = querierPort;
        config.socketOptions = {"bind:127.0.0.1"};
        config.answersPerSecond = rate;
        ASSERT_EQ(responder.Open(config), ST_OK);
        serving = std::thread([this] { responder.Run(); });
    }
    // Calling joinable covers tests whose Start failed before the serving thread was created.
    void TearDown() override {
        responder.Stop();
        if (serving.joinable()) {
            serving.join();
        }
    }
    // Sends a query and waits until the responder has handled it: a valid marker query that
    // no device answers follows it, and queries are handled in order.
    void Query(const std::string& text, bool valid = true) {
        // A valid query followed by the marker raises the count by two. A query passed as invalid
        // is expected not to be counted, so only the marker adds one. No device has the marker's
        // class, so the marker adds no answers.
        uint64_t seen = responder.QueriesSeen();
        ASSERT_EQ(querier.SendTo(text.data(), static_cast<uint32_t>(text.size()), LOOPBACK,
                                 responder.QueryPort()),
                  ST_OK);
        const std::string marker = "ORVQ%5Fdp%5Fvers=1&class=%00marker";
        querier.SendTo(marker.data(), static_cast<uint32_t>(marker.size()), LOOPBACK,
                       responder.QueryPort());
        ASSERT_TRUE(responder.WaitForQueries(seen + (valid ? 2 : 1), 5000));
    }
    // Every answer already queued, as "address answer".
    std::multiset<std::string> Answers() {
        // The multiset keeps repeated answers, so a duplicate would show in the comparison.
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
    // Among repeated class filters, only a class that a device has gets an answer. A device
    // without a class is not answered once a class is named.
    Query("ORVQ%5Fdp%5Fvers=1&class=camera&class=scanner");
    EXPECT_EQ(Answers(),
              (std::multiset<std::string>{"127.0.0.1 ORVPport=2&class=camera&%5Fdp%5Fvers=1"}));
    // Each of these is expected to be ignored and not counted: a wrong version, the answer prefix,
    // a missing version, or a response port of 0.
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
    // The response port in the query sends the answer to `other`, so the querier's queue stays
    // empty.
    Query("ORVQ%5Fdp%5Fvers=1&%5Fresp%5Fport=" + std::to_string(otherPort));
    EXPECT_TRUE(Answers().empty());
    char buffer[1380];
    uint32_t length = sizeof buffer - 1;
    uint32_t from = 0;
    uint16_t fromPort = 0;
    ASSERT_EQ(other.Receive(buffer, length, from, fromPort, 5), ST_OK);
    EXPECT_EQ(std::string(buffer, length), "ORVPport=1&%5Fdp%5Fvers=1");
}

TEST_F(ResponderRig, LimitsTheAnswersToOneQuerier) {
    std::vector<std::pair<std::string, uint32_t>> devices;
    for (int port = 1; port <= 20; ++port) {
        devices.emplace_back("port=" + std::to_string(port), 0);
    }
    // With twenty devices and a rate of five, two queries would ask for forty answers.
    Start(devices, 5);
    Query("ORVQ%5Fdp%5Fvers=1");
    Query("ORVQ%5Fdp%5Fvers=1");
    // Two queries within a few milliseconds: one second's worth of answers, not forty.
    std::size_t answered = Answers().size();
    EXPECT_GE(answered, 5u);
    EXPECT_LE(answered, 6u);
    EXPECT_EQ(responder.AnswersSent(), answered);
    // Every answer that was asked for is either sent or withheld, so the two counts add up to
    // forty.
    EXPECT_EQ(responder.AnswersWithheld(), 40u - answered);
}

} // namespace
} // namespace orvdsc
