#pragma once

namespace orvdsc {

// The scanner's whole run: parses the options, runs discovery until --timeout passes or SIGINT
// or SIGTERM arrives, and returns the exit status (0, 1 when discovery could not start, 2 for
// bad options).
[[nodiscard]] int RunScan(int argc, char** argv);

} // namespace orvdsc
