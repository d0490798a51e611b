#pragma once

#include <string>

namespace orvdsc::test {

// The devices of the benchmarks, in a process of their own so that their timers and sockets are
// not counted as the benchmark's: one DNS-SD service through the private Avahi daemon and one
// UPnP root device with a presentation page on the rig's device address. Prints
// "ready <description URL>" once both are published and runs until SIGTERM. Returns the exit
// status.
int RunDeviceHost();

constexpr const char* DEVICE_HOST_ARGUMENT = "--device-host";
constexpr const char* BENCH_DNSSD_NAME = "bench-dnssd";
constexpr const char* BENCH_SSDP_NAME = "bench-ssdp";

} // namespace orvdsc::test
