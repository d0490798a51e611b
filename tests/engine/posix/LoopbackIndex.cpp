/*
 * Returns if_nametoindex("lo"), which gives 0 when no interface has that name.
 */
#include "engine/LoopbackIndex.h"

#include <net/if.h>

namespace orvdsc::test {

uint32_t LoopbackInterfaceIndex() {
    return if_nametoindex("lo");
}

} // namespace orvdsc::test
