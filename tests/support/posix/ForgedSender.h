#pragma once

#include <cstdint>
#include <string_view>

namespace orvdsc::test {

// Sends UDP datagrams to loopback from any 127.x.y.z address: every one of them is this host's,
// so one socket stands in for senders at thousands of (forged) addresses. The source rides along
// with each datagram (IP_PKTINFO on sendmsg), which only POSIX systems offer.
class ForgedSender {
  public:
    ForgedSender();
    ~ForgedSender();
    ForgedSender(const ForgedSender&) = delete;
    ForgedSender& operator=(const ForgedSender&) = delete;

    // Sends `text` to 127.0.0.1:`port` from `source` (network order); true when all of it left.
    [[nodiscard]] bool Send(uint32_t source, std::string_view text, uint16_t port);

  private:
    int handle;
};

} // namespace orvdsc::test
