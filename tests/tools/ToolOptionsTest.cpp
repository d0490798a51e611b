// Command lines and output lines of the scanner and the responder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discovery/device/Responder.h"
#include "discovery/engine/SocketUtil.h"
#include "tools/responder/ResponderOptions.h"
#include "tools/scan/EventFormat.h"
#include "tools/scan/ScanOptions.h"

namespace orvdsc {
namespace {

TEST(ScanOptions, DefaultsAreTheBuiltInOnes) {
    ScanOptions options;
    std::string error;
    ASSERT_TRUE(ParseScanOptions({}, options, error));
    DiscoveryConfig config = options.MakeConfig();
    EXPECT_STREQ(config.queryAddress, "238.17.40.9");
    EXPECT_EQ(config.queryPort, 1176);
    EXPECT_EQ(config.responsePort, 1175);
    EXPECT_STREQ(config.socketOptions[0], "mcast-all:238.17.40.9");
    EXPECT_STREQ(config.socketOptions[1], "rcvbuf-try:4194304");
    EXPECT_EQ(config.socketOptions[2], nullptr);
    EXPECT_EQ(config.classes, nullptr);
    EXPECT_EQ(config.maxEndpoints, 10000u);
    EXPECT_EQ(config.maxEndpointsPerAddress, 16u);
    EXPECT_LT(options.timeoutSeconds, 0);
}

TEST(ScanOptions, OptionsReplaceTheDefaultsAndRepeat) {
    ScanOptions options;
    std::string error;
    ASSERT_TRUE(ParseScanOptions({"--query-address",
                                  "127.0.0.1",
                                  "--query-port=2000",
                                  "--response-port",
                                  "0",
                                  "--option",
                                  "bind:127.0.0.1",
                                  "--option",
                                  "rcvbuf:65536",
                                  "--class",
                                  "printer",
                                  "--class",
                                  "camera",
                                  "--interval",
                                  "3",
                                  "--expiry",
                                  "9",
                                  "--timeout",
                                  "1.5",
                                  "--max-endpoints",
                                  "100000",
                                  "--max-per-address=4294967295",
                                  "--json"},
                                 options, error))
        << error;
    DiscoveryConfig config = options.MakeConfig();
    EXPECT_STREQ(config.queryAddress, "127.0.0.1");
    EXPECT_EQ(config.queryPort, 2000);
    EXPECT_EQ(config.responsePort, 0);
    EXPECT_STREQ(config.socketOptions[0], "bind:127.0.0.1");
    EXPECT_STREQ(config.socketOptions[1], "rcvbuf:65536");
    EXPECT_EQ(config.socketOptions[2], nullptr);
    EXPECT_STREQ(config.classes[1], "camera");
    EXPECT_EQ(config.queryInterval, 3u);
    EXPECT_EQ(config.expirySeconds, 9u);
    EXPECT_EQ(config.maxEndpoints, 100000u);
    EXPECT_EQ(config.maxEndpointsPerAddress, 4294967295u);
    EXPECT_DOUBLE_EQ(options.timeoutSeconds, 1.5);
    EXPECT_TRUE(options.json);
}

TEST(ScanOptions, BadCommandLinesAreRefusedWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--query-port"},
        {"--query-port", "65536"},
        {"--query-port", "-1"},
        {"--interval", "two"},
        {"--timeout", "-1"},
        {"--query-address", "238.17.40"},
        {"--query-address", "1.2.3.256"},
        {"--json=1"},
        {"stray"},
        {"--interval", "0"},
        {"--max-endpoints", "0"},
        {"--max-endpoints", "4294967296"},
        {"--max-per-address", "0"},
        {"--max-per-address", "-1"},
    };
    for (const auto& arguments : cases) {
        ScanOptions options;
        std::string error;
        EXPECT_FALSE(ParseScanOptions(arguments, options, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(EventFormat, JsonLinesCarryEveryAttributeAndStayValid) {
    char text[] = "port=80&descr=a%22b%5Cc%0Ad&name=caf%C3%A9&bad=%FF%01";
    AttrListPtr list(ParseQueryString(text));
    EXPECT_EQ(
        FormatJsonEvent(ScanEvent::ADDED, AddressFromOctets(192, 168, 1, 20), 80,
                        "http://192.168.1.20/", list.get()),
        "{\"event\":\"added\",\"address\":\"192.168.1.20\",\"port\":80,"
        "\"url\":\"http://192.168.1.20/\",\"attributes\":[[\"port\",\"80\"],"
        "[\"descr\",\"a\\\"b\\\\c\\nd\"],[\"name\",\"café\"],[\"bad\",\"\\u00ff\\u0001\"]]}\n");
    EXPECT_EQ(
        FormatJsonEvent(ScanEvent::REMOVED, AddressFromOctets(10, 0, 0, 1), 1, nullptr, nullptr),
        "{\"event\":\"removed\",\"address\":\"10.0.0.1\",\"port\":1,\"url\":null,"
        "\"attributes\":[]}\n");
    // Overlong forms and surrogates are not UTF-8.
    EXPECT_EQ(JsonString("\xC0\xAF\xED\xA0\x80"), "\"\\u00c0\\u00af\\u00ed\\u00a0\\u0080\"");
}

TEST(EventFormat, TableLinesAreReadable) {
    char text[] = "port=8080&descr=Lab%20printer%0A";
    AttrListPtr list(ParseQueryString(text));
    std::string line = FormatTableEvent(ScanEvent::CHANGED, AddressFromOctets(192, 168, 1, 20),
                                        8080, "https://192.168.1.20:8080/", list.get());
    EXPECT_EQ(line, "changed  192.168.1.20     8080  https://192.168.1.20:8080/       "
                    "port=8080 descr=Lab printer?\n");
    EXPECT_EQ(TableHeading().rfind("EVENT", 0), 0u);
}

TEST(ResponderOptions, BuildsDevicesSourcesAndSocketOptions) {
    ResponderOptions options;
    std::string error;
    ASSERT_TRUE(ParseResponderOptions({"--device", "port=80", "--generate", "5", "--source",
                                       "127.0.0.2", "--source", "127.0.0.3", "--listen",
                                       "127.0.0.1", "--interface", "127.0.0.1", "--rate", "0"},
                                      options, error))
        << error;
    ResponderConfig config = options.MakeConfig();
    EXPECT_EQ(config.socketOptions,
              (std::vector<std::string>{"bind:127.0.0.1", "mcast:238.17.40.9,127.0.0.1"}));
    EXPECT_EQ(config.answersPerSecond, 0u);
    Responder responder;
    ASSERT_TRUE(options.AddDevices(responder, error));
    EXPECT_EQ(responder.DeviceCount(), 6u);
}

TEST(ResponderOptions, BadCommandLinesAreRefusedWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--device"},
        {"--device", "port=1", "--bogus"},
        {"--device", "port=1", "--source", "10.0.0.1"},
        {"--device", "port=1", "--listen", "localhost"},
        {"--device", "port=1", "--rate", "0"},
        {"--device", "port=1", "--rate", "0", "--listen", "0.0.0.0"},
        {"--generate", "70000"},
        {"--generate", "-3"},
        {"--device", "port=1", "--query-port", "70000"},
    };
    for (const auto& arguments : cases) {
        ResponderOptions options;
        std::string error;
        EXPECT_FALSE(ParseResponderOptions(arguments, options, error))
            << (arguments.empty() ? "" : arguments.back());
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace orvdsc
