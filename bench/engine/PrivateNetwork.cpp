/*
 * Runs work on a thread of its own that moves into a new network namespace, checks that only
 * loopback exists there, brings loopback up with the multicast range routed to it, runs the
 * caller's setup commands, then runs the work. The caller waits for that thread, so `ran` and
 * `why` are read only after it has finished.
 */
#include "PrivateNetwork.h"

#include <cstdlib>
#include <net/if.h>
#include <sched.h>
#include <thread>

namespace orvdsc::bench {

namespace {

bool OnlyLoopbackExists() {
    struct if_nameindex* names = if_nameindex();
    // A null list counts as failure; a list with no entries counts as loopback only.
    bool onlyLoopback = names != nullptr;
    for (struct if_nameindex* name = names; name != nullptr && name->if_index != 0; ++name) {
        onlyLoopback = onlyLoopback && std::string(name->if_name) == "lo";
    }
    if_freenameindex(names);
    return onlyLoopback;
}

} // namespace

bool RunInPrivateNetwork(const std::string& setup, const std::function<void()>& work,
                         std::string& why) {
    bool ran = false;
    // Only this thread changes namespace, so the caller's own network stays as it was.
    std::thread inside([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            why = "a private network namespace is not permitted here (needs root)";
            return;
        }
        if (!OnlyLoopbackExists()) {
            why = "the new namespace is not empty";
            return;
        }
        // A child of this thread inherits its namespace, so the commands work in it.
        std::string commands = "ip link set lo up && ip route add 224.0.0.0/4 dev lo src 127.0.0.1";
        if (!setup.empty()) {
            commands += " && " + setup;
        }
        if (std::system(commands.c_str()) != 0) {
            why = "the private network could not be set up";
            return;
        }
        work();
        ran = true;
    });
    // Joining before returning keeps the captured references valid.
    inside.join();
    return ran;
}

} // namespace orvdsc::bench
