#pragma once

#include <string>

namespace orvdsc::test {

// What the benchmarks inside the private namespace share: the devices that the device host (a
// child process of the benchmark, see DeviceHost.h) keeps published while they run.
struct BenchWorld {
    std::string dnsSdName;       // instance name of the DNS-SD service, also its row's descr
    std::string ssdpName;        // friendlyName of the UPnP root device, also in its UDN
    std::string ssdpDescription; // the root device's description URL (its LOCATION)
};

// The world of this run; set by main before the benchmarks run.
const BenchWorld& World();
void SetWorld(const BenchWorld& world);

} // namespace orvdsc::test
