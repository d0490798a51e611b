#pragma once

#include <vector>

#include "discovery/device/OnLinkCheck.h"

namespace orvdsc {

// Lists the IPv4 addresses of every interface that is up, with their interface indexes.
// Returns 0, or 5 when the system cannot tell (the list is then left empty).
[[nodiscard]] int ListInterfaceAddresses(std::vector<InterfaceAddress>& addresses);

} // namespace orvdsc
