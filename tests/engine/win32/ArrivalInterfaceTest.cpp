// The arrival interface read from the control messages of a received datagram: a well-formed
// IP_PKTINFO message gives its index; malformed blocks give 0 without reading past their end.
#include "discovery/engine/win32/ArrivalInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <winsock2.h>
// These build on winsock2.h.
#include <mswsock.h>
#include <ws2tcpip.h>

namespace orvdsc::test {
namespace {

constexpr std::size_t KEEP = ~std::size_t{0};

struct Message {
    int level;
    int type;
    std::vector<char> data;
    std::size_t lengthField = KEEP; // what the header claims; KEEP: the true length
};

std::vector<char> PacketInfo(UINT index) {
    IN_PKTINFO info{};
    info.ipi_addr.s_addr = htonl(INADDR_LOOPBACK);
    info.ipi_ifindex = index;
    std::vector<char> bytes(sizeof info);
    std::memcpy(bytes.data(), &info, sizeof info);
    return bytes;
}

// Lays the messages out as the system does, each padded to its aligned space.
std::vector<char> Block(const std::vector<Message>& messages) {
    std::vector<char> block;
    for (const Message& message : messages) {
        const std::size_t start = block.size();
        block.resize(start + WSA_CMSG_SPACE(message.data.size()), '\xAA');
        WSACMSGHDR header{};
        header.cmsg_len =
            message.lengthField == KEEP ? WSA_CMSG_LEN(message.data.size()) : message.lengthField;
        header.cmsg_level = message.level;
        header.cmsg_type = message.type;
        std::memcpy(block.data() + start, &header, sizeof header);
        std::memcpy(block.data() + start + WSA_CMSGDATA_ALIGN(sizeof(WSACMSGHDR)),
                    message.data.data(), message.data.size());
    }
    return block;
}

TEST(ArrivalInterface, ReadsOnlyWellFormedPacketInfo) {
    const Message info{IPPROTO_IP, IP_PKTINFO, PacketInfo(7)};
    const Message other{IPPROTO_IP, IP_TTL, std::vector<char>(4, 1)};
    const std::size_t header = WSA_CMSGDATA_ALIGN(sizeof(WSACMSGHDR));
    const struct {
        const char* what;
        std::vector<Message> messages;
        std::size_t cut; // bytes taken off the block's end
        uint32_t index;
    } cases[] = {
        {"alone", {info}, 0, 7},
        {"after another message", {other, info}, 0, 7},
        {"before another message", {info, other}, 0, 7},
        {"none", {other}, 0, 0},
        {"empty block", {}, 0, 0},
        {"block shorter than a header", {info}, WSA_CMSG_SPACE(sizeof(IN_PKTINFO)) - 4, 0},
        {"data cut off by the block's end",
         {info},
         WSA_CMSG_SPACE(sizeof(IN_PKTINFO)) - WSA_CMSG_LEN(sizeof(IN_PKTINFO)) + 1,
         0},
        {"other level", {{SOL_SOCKET, IP_PKTINFO, PacketInfo(7)}}, 0, 0},
        {"too short for its type", {{IPPROTO_IP, IP_PKTINFO, PacketInfo(7), header + 4}}, 0, 0},
        {"length zero, then the real one",
         {{IPPROTO_IP, IP_TTL, std::vector<char>(4, 1), 0}, info},
         0,
         0},
        {"length past the block", {{IPPROTO_IP, IP_PKTINFO, PacketInfo(7), 4096}}, 0, 0},
        {"length past everything", {{IPPROTO_IP, IP_PKTINFO, PacketInfo(7), KEEP - 1}}, 0, 0},
        {"length past the block, before the real one",
         {{IPPROTO_IP, IP_TTL, std::vector<char>(4, 1), 4096}, info},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<char> block = Block(c.messages);
        ASSERT_LE(c.cut, block.size());
        // An exact copy on the heap, so that a read past its end is an error under a checker.
        const std::size_t length = block.size() - c.cut;
        std::vector<char> exact(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(ArrivalInterface(exact.data(), exact.size()), c.index);
    }
}

} // namespace
} // namespace orvdsc::test
