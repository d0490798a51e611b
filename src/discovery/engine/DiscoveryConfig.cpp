#include "discovery/engine/DiscoveryConfig.h"

namespace orvdsc {

namespace {

const char* const shippingOptions[] = {"mcast:238.17.40.9", nullptr};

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
