#pragma once

#include "discovery/engine/UniqueHandle.h"

namespace orvdsc {

struct FdTraits {
    using Native = int;
    static constexpr int Invalid() { return -1; }
    static void Close(int descriptor);
};

// An owned POSIX file descriptor (socket, eventfd, file).
using UniqueFd = UniqueHandle<FdTraits>;

// The channel's handles on POSIX: the UDP socket and the eventfd that serves as its stop signal.
struct ChannelHandles {
    UniqueFd socket;
    UniqueFd stop;
};

} // namespace orvdsc
