#include "discovery/engine/posix/UniqueFd.h"

#include <unistd.h>

namespace orvdsc {

void FdTraits::Close(int descriptor) {
    // A close interrupted by a signal has still released the descriptor on Linux; retrying
    // could close one that another thread has just been given.
    ::close(descriptor);
}

} // namespace orvdsc
