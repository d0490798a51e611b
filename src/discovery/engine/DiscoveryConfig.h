#pragma once

#include <cstdint>

namespace orvdsc {

// Every tunable of discovery. Lists are NULL-terminated arrays of NUL-terminated texts that
// outlive the configuration (static arrays, resource data or a caller's vector).
struct DiscoveryConfig {
    uint16_t queryPort;               // UDP port to which queries are sent
    uint16_t responsePort;            // local port wanted for the socket; answers expected there
    const char* const* socketOptions; // applied when the socket is opened; never NULL
    const char* queryAddress;         // dotted-quad IPv4 address to which queries are sent
    uint32_t bufferSize;              // datagram buffer: longest query; answers one byte less
    uint32_t queryInterval;           // seconds; query pacing (the worker uses at least 1)
    uint32_t expirySeconds;           // seconds of silence after which an endpoint expires
    const char* const* classes;       // class filter for new endpoints, or NULL for none
    // Caps on the table: anyone on the network can pose as any number of devices, one datagram
    // each, so an answer that would make an endpoint beyond either cap is dropped (and counted).
    // Endpoints already in the table are refreshed as ever, and a slot freed by expiry is taken
    // by the next new device. 0 admits no new endpoint.
    uint32_t maxEndpoints = DEFAULT_MAX_ENDPOINTS;                       // in the whole table
    uint32_t maxEndpointsPerAddress = DEFAULT_MAX_ENDPOINTS_PER_ADDRESS; // of one source address
    // The interfaces discovery is limited to, by name, or NULL for all: a "mcast-all:" option
    // joins and queries on these only (loopback too, when named), and datagrams that arrive on
    // any other interface are dropped and counted (AnswerFate::OUTSIDE_INTERFACES). A name that
    // no interface has yet is taken when such an interface comes.
    const char* const* interfaces = nullptr;

    // A large network's worth of devices, and a device that serves a few ports, not thousands.
    static constexpr uint32_t DEFAULT_MAX_ENDPOINTS = 10000;
    static constexpr uint32_t DEFAULT_MAX_ENDPOINTS_PER_ADDRESS = 16;
};

// The built-in defaults of the shipping build: query 238.17.40.9:1176, answers at 1175, the
// socket options "mcast-all:238.17.40.9" (the group joined, and queries sent, on every interface
// that is up and can multicast, followed as interfaces come and go) and "rcvbuf-try:4194304" (a
// receive buffer for the answers of thousands of devices to one query, as large as the system
// allows up to 4 MiB), a 1380-byte buffer, queries every 2 seconds, expiry after 50 seconds, no
// class filter, at most 10,000 endpoints and 16 per source address, every interface. Build
// variants hand other defaults to the lifecycle instead.
const DiscoveryConfig& ShippingDiscoveryDefaults();

} // namespace orvdsc
