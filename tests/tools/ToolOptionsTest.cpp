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

namespace orvdsc::test {
namespace {

TEST(ScanOptions, DefaultsAreTheBuiltInOnes) {
    // An empty argument list is accepted and yields the built-in configuration.
    ScanOptions options;
    std::string error;
    ASSERT_TRUE(ParseScanOptions({}, options, error));
    DiscoveryConfig config = options.MakeConfig();
    EXPECT_STREQ(config.queryAddress, "238.17.40.9");
    EXPECT_EQ(config.queryPort, 1176);
    EXPECT_EQ(config.responsePort, 1175);
    EXPECT_STREQ(config.socketOptions[0], "mcast-all:238.17.40.9");
    EXPECT_STREQ(config.socketOptions[1], "rcvbuf-try:4194304");
    // The socket option list ends with a null entry; classes and interfaces stay null when none
    // are given.
    EXPECT_EQ(config.socketOptions[2], nullptr);
    EXPECT_EQ(config.classes, nullptr);
    EXPECT_EQ(config.interfaces, nullptr);
    EXPECT_EQ(config.maxEndpoints, 10000u);
    EXPECT_EQ(config.maxEndpointsPerAddress, 16u);
    // With no --timeout given, timeoutSeconds stays below zero.
    EXPECT_LT(options.timeoutSeconds, 0);
}

TEST(ScanOptions, OptionsReplaceTheDefaultsAndRepeat) {
    ScanOptions options;
    std::string error;
    // Mixes "--opt value" with "--opt=value". A repeated --option, --class or --interface adds
    // another entry.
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
                                  "--interface",
                                  "eth0",
                                  "--interface=wlan0",
                                  "--json"},
                                 options, error))
        << error;
    DiscoveryConfig config = options.MakeConfig();
    EXPECT_STREQ(config.queryAddress, "127.0.0.1");
    EXPECT_EQ(config.queryPort, 2000);
    EXPECT_EQ(config.responsePort, 0);
    // The given --option values replace the default socket options: the mcast-all and rcvbuf-try
    // entries are gone.
    EXPECT_STREQ(config.socketOptions[0], "bind:127.0.0.1");
    EXPECT_STREQ(config.socketOptions[1], "rcvbuf:65536");
    EXPECT_EQ(config.socketOptions[2], nullptr);
    EXPECT_STREQ(config.classes[1], "camera");
    EXPECT_EQ(config.queryInterval, 3u);
    EXPECT_EQ(config.expirySeconds, 9u);
    EXPECT_EQ(config.maxEndpoints, 100000u);
    // 4294967295, the largest 32-bit unsigned value, is accepted; 4294967296 is refused below.
    EXPECT_EQ(config.maxEndpointsPerAddress, 4294967295u);
    ASSERT_NE(config.interfaces, nullptr);
    EXPECT_STREQ(config.interfaces[0], "eth0");
    EXPECT_STREQ(config.interfaces[1], "wlan0");
    EXPECT_EQ(config.interfaces[2], nullptr);
    EXPECT_DOUBLE_EQ(options.timeoutSeconds, 1.5);
    EXPECT_TRUE(options.json);
}

TEST(ScanOptions, BadCommandLinesAreRefusedWithAMessage) {
    // Each case is parsed on its own: a missing value, a port of 65536 or -1, words for numbers, a
    // negative timeout, addresses with three parts or an octet of 256, a value given to the --json
    // flag, a stray word, and zeros or values past 32 bits for the interval and endpoint limits.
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
        // Each refusal must also leave a message.
        EXPECT_FALSE(error.empty());
    }
}

ScanRow Row(ServiceSource source, uint32_t address, uint16_t port, std::string url,
            std::string interfaceName, char* fields) {
    ScanRow row;
    row.source = source;
    row.address = address;
    row.port = port;
    row.url = std::move(url);
    row.interfaceName = std::move(interfaceName);
    // A null `fields` leaves the row with no attributes, which prints as an empty list.
    row.attributes.reset(fields != nullptr ? ParseQueryString(fields) : nullptr);
    return row;
}

TEST(EventFormat, JsonLinesCarryEveryFieldAndStayValid) {
    char text[] = "port=80&descr=a%22b%5Cc%0Ad&name=caf%C3%A9&bad=%FF%01";
    EXPECT_EQ(
        FormatJsonEvent(ScanEvent::ADDED,
                        Row(ServiceSource::Orvp, AddressFromOctets(192, 168, 1, 20), 80,
                            "http://192.168.1.20/", "eth0", text)),
        "{\"event\":\"added\",\"source\":\"orvp\",\"address\":\"192.168.1.20\",\"port\":80,"
        "\"url\":\"http://192.168.1.20/\",\"interface\":\"eth0\",\"attributes\":[[\"port\","
        "\"80\"],[\"descr\",\"a\\\"b\\\\c\\nd\"],[\"name\",\"café\"],[\"bad\",\"\\u00ff\\u0001"
        "\"]]}\n");
    // No URL, an interface the system did not name, and an interface name that is not text.
    EXPECT_EQ(FormatJsonEvent(
                  ScanEvent::REMOVED,
                  Row(ServiceSource::DnsSd, AddressFromOctets(10, 0, 0, 1), 1, "", "", nullptr)),
              "{\"event\":\"removed\",\"source\":\"dns-sd\",\"address\":\"10.0.0.1\",\"port\":1,"
              "\"url\":null,\"interface\":\"\",\"attributes\":[]}\n");
    EXPECT_EQ(FormatJsonEvent(ScanEvent::CHANGED,
                              Row(ServiceSource::Ssdp, 0, 2, "u", "e\"\xff", nullptr)),
              "{\"event\":\"changed\",\"source\":\"ssdp\",\"address\":\"0.0.0.0\",\"port\":2,"
              "\"url\":\"u\",\"interface\":\"e\\\"\\u00ff\",\"attributes\":[]}\n");
    // Overlong forms and surrogates are not UTF-8.
    EXPECT_EQ(JsonString("\xC0\xAF\xED\xA0\x80"), "\"\\u00c0\\u00af\\u00ed\\u00a0\\u0080\"");
}

TEST(EventFormat, JsonListIsOneArray) {
    char first[] = "port=80";
    char second[] = "port=443&descr=x";
    ScanRow a = Row(ServiceSource::Orvp, AddressFromOctets(10, 0, 0, 1), 80, "http://10.0.0.1/",
                    "d0", first);
    ScanRow b = Row(ServiceSource::Ssdp, AddressFromOctets(10, 0, 0, 2), 443, "https://10.0.0.2/",
                    "d0", second);
    // An empty list is "[]\n". Otherwise "[\n" opens it, objects are joined by ",\n", and "\n]\n"
    // closes it.
    EXPECT_EQ(FormatJsonList({}), "[]\n");
    EXPECT_EQ(FormatJsonList({&a, &b}),
              "[\n{\"source\":\"orvp\",\"address\":\"10.0.0.1\",\"port\":80,\"url\":\"http://"
              "10.0.0.1/\",\"interface\":\"d0\",\"attributes\":[[\"port\",\"80\"]]},\n"
              "{\"source\":\"ssdp\",\"address\":\"10.0.0.2\",\"port\":443,\"url\":\"https://"
              "10.0.0.2/\",\"interface\":\"d0\",\"attributes\":[[\"port\",\"443\"],[\"descr\","
              "\"x\"]]}\n]\n");
}

TEST(EventFormat, TableLinesAreReadable) {
    // The trailing %0A in descr and the escape byte in the interface name both print as '?', so a
    // row stays on one line.
    char text[] = "port=8080&descr=Lab%20printer%0A";
    ScanRow row = Row(ServiceSource::DnsSd, AddressFromOctets(192, 168, 1, 20), 8080,
                      "https://192.168.1.20:8080/", "wlan0\x1b", text);
    EXPECT_EQ(FormatTableEvent(ScanEvent::CHANGED, row),
              "changed  dns-sd 192.168.1.20     8080  wlan0?     https://192.168.1.20:8080/       "
              "port=8080 descr=Lab printer?\n");
    EXPECT_EQ(FormatTableRow(row),
              "dns-sd 192.168.1.20     8080  wlan0?     "
              "https://192.168.1.20:8080/       port=8080 descr=Lab printer?\n");
    // What the system did not tell, and what does not fit its column, stay readable.
    ScanRow bare = Row(ServiceSource::Orvp, AddressFromOctets(10, 0, 0, 1), 1,
                       "http://10.0.0.1:1/" + std::string(30, 'p'), "", nullptr);
    // An empty interface shows as "-". A URL longer than its column is kept whole and followed by
    // one space, and empty attributes leave only that space before the newline.
    EXPECT_EQ(FormatTableRow(bare), "orvp   10.0.0.1            1  -          http://10.0.0.1:1/" +
                                        std::string(30, 'p') + " \n");
    // true adds the EVENT column in front.
    EXPECT_EQ(TableHeading(true), "EVENT    SOURCE ADDRESS          PORT  INTERFACE  URL"
                                  "                              ATTRIBUTES\n");
    EXPECT_EQ(TableHeading(false), "SOURCE ADDRESS          PORT  INTERFACE  URL"
                                   "                              ATTRIBUTES\n");
}

TEST(ResponderOptions, BuildsDevicesSourcesAndSocketOptions) {
    ResponderOptions options;
    std::string error;
    // --listen becomes a bind option, and --interface joins the default group on that address.
    // Rate 0 is allowed here because --listen is a loopback address.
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
    // One device from --device plus five generated is 6.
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
        // The last argument names the case; the empty case prints nothing.
        EXPECT_FALSE(ParseResponderOptions(arguments, options, error))
            << (arguments.empty() ? "" : arguments.back());
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace orvdsc::test
