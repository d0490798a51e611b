#pragma once

namespace orvdsc {

// The daemon's whole run: parses the options, serves queries until SIGINT or SIGTERM and
// returns the exit status (0, 1 when the sockets cannot be opened, 2 for bad options).
[[nodiscard]] int RunResponder(int argc, char** argv);

} // namespace orvdsc
