#pragma once

#include <functional>
#include <string>

namespace orvdsc::bench {

// Runs `work` on a thread of its own inside a new private network namespace, with loopback up
// and the multicast range routed to it, after the shell commands `setup` (may be empty) ran in
// it. Sockets and threads that the work makes stay in that namespace, so the shipping defaults
// can be measured there and nothing leaves it. Returns false, with the reason in `why`, when
// namespaces are not permitted (not root) or the setup failed.
bool RunInPrivateNetwork(const std::string& setup, const std::function<void()>& work,
                         std::string& why);

} // namespace orvdsc::bench
