#pragma once

#include <cstdint>

namespace orvdsc::test {

// The interface index of the loopback interface, as the system's own name look-up (POSIX) or
// route look-up (Windows) gives it, for checking the interface list against; 0 when unknown.
uint32_t LoopbackInterfaceIndex();

} // namespace orvdsc::test
