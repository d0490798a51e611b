// The responder under a flood of queries from thousands of forged loopback addresses: what it
// sends stays within its budgets. The forged source addresses need IP_PKTINFO on sendmsg, which
// only the POSIX build has.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "discovery/device/Responder.h"
#include "discovery/engine/SocketUtil.h"
#include "support/posix/ForgedSender.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

const uint32_t LOOPBACK = AddressFromOctets(127, 0, 0, 1);

// A flood of the shortest valid query from many forged querier addresses, against a responder
// with its default budgets: what it sends stays within its total budget, and within three
// times what the flood costs its sender plus that budget's one-second burst. The figures are
// printed for the record.
TEST(ResponderAmplification, AFloodFromManyAddressesGetsLittleMoreThanItSends) {
    const struct {
        const char* name;
        uint32_t addresses;
        std::vector<std::string> devices;
    } cases[] = {
        {"one address, one long answer", 1, {"port=80&descr=" + std::string(1300, 'x')}},
        {"5000 addresses, one long answer", 5000, {"port=80&descr=" + std::string(1300, 'x')}},
        {"5000 addresses, 20 short answers", 5000,
         [] {
             std::vector<std::string> many;
             for (int port = 1; port <= 20; ++port) {
                 many.push_back("port=" + std::to_string(port) + "&descr=Device");
             }
             return many;
         }()},
    };
    const std::string query = "ORVQ_dp_vers=1"; // 14 bytes, the least a valid query takes
    const uint64_t QUERIES = 20000;
    const uint64_t BATCH = 100; // fits the responder's receive buffer
    const ResponderConfig defaults;
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        Responder responder;
        for (const std::string& device : c.devices) {
            ASSERT_EQ(responder.AddDevice(device.c_str(), 0), ST_OK);
        }
        ResponderConfig config;
        config.queryPort = 0;
        config.defaultResponsePort = 9; // nobody listens: the flood's victim
        config.socketOptions = {"bind:127.0.0.1"};
        ASSERT_EQ(responder.Open(config), ST_OK);
        std::thread serving([&] { responder.Run(); });
        ForgedSender flood;
        uint64_t bytesIn = 0;
        for (uint64_t sent = 0; sent < QUERIES;) {
            for (uint64_t i = 0; i < BATCH; ++i, ++sent) {
                const auto k = static_cast<uint32_t>(sent % c.addresses);
                const uint32_t source = AddressFromOctets(127, 1, static_cast<uint8_t>(k / 250),
                                                          static_cast<uint8_t>(k % 250 + 1));
                ASSERT_TRUE(flood.Send(source, query, responder.QueryPort()));
                bytesIn += query.size();
            }
            // Every query is handled before the next batch goes out, so none is lost unread.
            ASSERT_TRUE(responder.WaitForQueries(sent, 10000)) << c.name;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        responder.Stop();
        serving.join();

        const uint64_t bytesOut = responder.BytesSent();
        const double ratio = static_cast<double>(bytesOut) / static_cast<double>(bytesIn);
        std::printf("amplification (%s): %llu bytes in, %llu bytes out, ratio %.3f, %.2f s\n",
                    c.name, static_cast<unsigned long long>(bytesIn),
                    static_cast<unsigned long long>(bytesOut), ratio, seconds);
        const double total = defaults.totalBytesPerSecond;
        // The budgets refill by whole milliseconds of a clock read in whole milliseconds, so
        // they may count up to one millisecond more than has passed.
        const double refilled = seconds + 0.001;
        EXPECT_LE(bytesOut, 3 * bytesIn + defaults.totalBytesPerSecond) << c.name;
        EXPECT_LE(static_cast<double>(bytesOut), total + total * refilled) << c.name;
        if (c.addresses == 1) {
            const double own = defaults.querierBytesPerSecond;
            EXPECT_LE(static_cast<double>(bytesOut), own + own * refilled) << c.name;
        }
        EXPECT_GT(responder.QueriesOverBudget(), 0u) << c.name;
        EXPECT_EQ(responder.DatagramsOffLink(), 0u) << c.name; // loopback is on-link
    }
}

} // namespace
} // namespace orvdsc::test
