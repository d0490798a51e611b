#include "tools/scan/ListSettle.h"

namespace orvdsc {

bool ListSettle::OnRound(uint64_t rowsAdded) {
    if (!started) {
        // The first round has only just gone out: nothing has been asked before it.
        started = true;
        quiet = 0;
    } else if (rowsAdded != lastAdded) {
        quiet = 0;
    } else if (quiet < needed) {
        ++quiet;
    }
    lastAdded = rowsAdded;
    return quiet >= needed;
}

} // namespace orvdsc
