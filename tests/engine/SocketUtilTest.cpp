/*
 * Checks the socket helpers against tables of cases. These cover the mapping from errno values to
 * status numbers, dotted-quad formatting and parsing through AddressFromOctets, and the decoding
 * of channel option strings into a SocketOption's kind, addresses and number.
 */
#include "discovery/engine/SocketUtil.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "discovery/engine/SocketOption.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

TEST(SocketUtil, StatusFromErrnoTable) {
    // Each errno is paired with the status the helper must give; the last three cases, including
    // 0, all expect 99.
    const struct {
        int error;
        int status;
    } cases[] = {{ENOENT, 1}, {EIO, 5},     {EACCES, 2}, {EINVAL, 8},
                 {ENFILE, 4}, {EMFILE, 4},  {EFBIG, 4},  {ENOSPC, 4},
                 {EPIPE, 3},  {EAGAIN, 99}, {0, 99},     {EADDRINUSE, 99}};
    for (const auto& c : cases) {
        EXPECT_EQ(StatusFromErrno(c.error), c.status) << c.error;
    }
}

TEST(SocketUtil, DottedQuadBothWays) {
    char text[16];
    FormatDottedQuad(AddressFromOctets(192, 168, 1, 20), text);
    EXPECT_STREQ(text, "192.168.1.20");
    FormatDottedQuad(AddressFromOctets(255, 255, 255, 255), text);
    EXPECT_STREQ(text, "255.255.255.255");
    uint32_t address = 0;
    EXPECT_EQ(ResolveAddress("192.168.1.20", address), ST_OK);
    EXPECT_EQ(address, AddressFromOctets(192, 168, 1, 20));
    // Text that does not parse still gives ST_OK here and leaves the all-ones address.
    EXPECT_EQ(ResolveAddress("not an address", address), ST_OK);
    EXPECT_EQ(address, AddressFromOctets(255, 255, 255, 255));
}

TEST(SocketOption, DecodesTheOptionTable) {
    // Numbers follow C prefixes: "0x10" is 16 and "010" is 8. An empty number gives 0, and "12x"
    // stops at the x to give 12. "ipv6" and "bind6:..." are accepted as IGNORED, but "ipv6x",
    // unknown names, the empty string and upper-case names give ST_BAD_ARG.
    const struct {
        const char* text;
        int status;
        SocketOption::Kind kind;
        uint32_t address;
        uint32_t interfaceAddress;
        uint32_t number;
    } cases[] = {
        {"bind:127.0.0.1", 0, SocketOption::BIND, AddressFromOctets(127, 0, 0, 1), 0, 0},
        {"bind:nonsense", 0, SocketOption::BIND, 0xFFFFFFFFu, 0, 0},
        {"mcast:238.17.40.9", 0, SocketOption::MCAST, AddressFromOctets(238, 17, 40, 9), 0, 0},
        {"mcast:238.17.40.9,192.168.1.5", 0, SocketOption::MCAST, AddressFromOctets(238, 17, 40, 9),
         AddressFromOctets(192, 168, 1, 5), 0},
        {"mc-ttl:0x10", 0, SocketOption::MC_TTL, 0, 0, 16},
        {"mc-ttl:010", 0, SocketOption::MC_TTL, 0, 0, 8},
        {"mc-ttl:", 0, SocketOption::MC_TTL, 0, 0, 0},
        {"sndbuf:65536", 0, SocketOption::SNDBUF, 0, 0, 65536},
        {"rcvbuf:12x", 0, SocketOption::RCVBUF, 0, 0, 12},
        {"ipv6", 0, SocketOption::IGNORED, 0, 0, 0},
        {"bind6:::1", 0, SocketOption::IGNORED, 0, 0, 0},
        {"ipv6x", ST_BAD_ARG, SocketOption::IGNORED, 0, 0, 0},
        {"foo", ST_BAD_ARG, SocketOption::IGNORED, 0, 0, 0},
        {"", ST_BAD_ARG, SocketOption::IGNORED, 0, 0, 0},
        {"MCAST:238.17.40.9", ST_BAD_ARG, SocketOption::IGNORED, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SocketOption option;
        EXPECT_EQ(DecodeSocketOption(c.text, option), c.status);
        // The fields are compared only after a successful decode.
        if (c.status == ST_OK) {
            EXPECT_EQ(option.kind, c.kind);
            EXPECT_EQ(option.address, c.address);
            EXPECT_EQ(option.interfaceAddress, c.interfaceAddress);
            EXPECT_EQ(option.number, c.number);
        }
    }
}

} // namespace
} // namespace orvdsc::test
