#include "discovery/engine/DiscoveryConfig.h"

namespace orvdsc {

namespace {

// Every interface rather than the one of the default route, so that a host with Wi-Fi, a VPN
// and container bridges finds the devices on each of them; and a receive buffer that holds the
// answers of a large network to one query, which the system's default of about 208 KiB does not.
const char* const shippingOptions[] = {"mcast-all:238.17.40.9", "rcvbuf-try:4194304", nullptr};

const DiscoveryConfig shippingDefaults = {
    1176,            // queryPort
    1175,            // responsePort
    shippingOptions, // socketOptions
    "238.17.40.9",   // queryAddress
    1380,            // bufferSize
    2,               // queryInterval
    50,              // expirySeconds
    nullptr,         // classes
    DiscoveryConfig::DEFAULT_MAX_ENDPOINTS,
    DiscoveryConfig::DEFAULT_MAX_ENDPOINTS_PER_ADDRESS,
};

} // namespace

const DiscoveryConfig& ShippingDiscoveryDefaults() {
    return shippingDefaults;
}

} // namespace orvdsc
