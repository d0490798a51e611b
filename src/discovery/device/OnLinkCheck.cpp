#include "discovery/device/OnLinkCheck.h"

#include <cstring>

namespace orvdsc {

namespace {

// Network order to a number whose top byte is the first octet.
uint32_t HostOrder(uint32_t address) {
    unsigned char octets[4];
    std::memcpy(octets, &address, sizeof octets);
    return static_cast<uint32_t>(octets[0]) << 24 | static_cast<uint32_t>(octets[1]) << 16 |
           static_cast<uint32_t>(octets[2]) << 8 | octets[3];
}

// Sources that are no single host, in host order.
bool NamesNoHost(uint32_t source) {
    const uint32_t top = source >> 24;
    return top == 0 || top >= 224; // "this network", multicast, reserved and broadcast
}

bool OnSubnet(uint32_t source, uint32_t address, uint32_t netmask) {
    if ((source & netmask) != (address & netmask)) {
        return false;
    }
    const uint32_t host = source & ~netmask;
    // Subnets of 31 and 32 bits have no network or broadcast address (a /31 link holds two
    // hosts; a /32 holds the interface alone).
    const bool hasBroadcast = (~netmask) > 1;
    return !hasBroadcast || (host != 0 && host != ~netmask);
}

} // namespace

bool IsOnLinkSource(uint32_t sourceNet, uint32_t receivingIndex,
                    const std::vector<InterfaceAddress>& interfaces) {
    const uint32_t source = HostOrder(sourceNet);
    if (NamesNoHost(source)) {
        return false;
    }
    bool receivedOnLoopback = false;
    for (const InterfaceAddress& entry : interfaces) {
        if (entry.index != receivingIndex) {
            continue;
        }
        receivedOnLoopback = receivedOnLoopback || entry.loopback;
        if ((entry.peer != 0 && entry.peer == sourceNet) ||
            OnSubnet(source, HostOrder(entry.address), HostOrder(entry.netmask))) {
            return true;
        }
    }
    if (!receivedOnLoopback) {
        return false;
    }
    if ((source >> 24) == 127) {
        return true;
    }
    for (const InterfaceAddress& entry : interfaces) {
        if (entry.address == sourceNet) {
            return true;
        }
    }
    return false;
}

} // namespace orvdsc
