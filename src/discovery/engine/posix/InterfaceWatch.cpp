// The Linux side of the interface watch: a route netlink socket subscribed to the link and IPv4
// address groups. The notices are not parsed: any of them makes the engine list the interfaces
// again, which is cheap and cannot get out of step with the system.
#include "discovery/engine/InterfaceWatch.h"

#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <utility>

namespace orvdsc {

bool InterfaceWatch::Open() {
    UniqueFd watch(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (!watch.IsValid()) {
        return false;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (bind(watch.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return false;
    }
    handle = std::move(watch);
    return true;
}

bool InterfaceWatch::TakeChanges() {
    if (!handle.IsValid()) {
        return false;
    }
    bool changed = false;
    alignas(nlmsghdr) char notices[8192];
    for (;;) {
        ssize_t received = recv(handle.Get(), notices, sizeof notices, MSG_DONTWAIT);
        if (received > 0) {
            changed = true;
        } else if (received < 0 && errno == ENOBUFS) {
            // Notices were lost while the worker was busy: something changed.
            changed = true;
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else {
            return changed;
        }
    }
}

} // namespace orvdsc
