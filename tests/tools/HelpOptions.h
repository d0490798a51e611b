#pragma once

#include <string>
#include <vector>

namespace orvdsc::test {

// An option as a --help text lists it: "  -p, --query-port N   ..." or "      --json   ...".
struct HelpOption {
    std::string shortForm;   // "-p", or empty
    std::string longForm;    // "--query-port"
    std::string placeholder; // "N", or empty for an option without a value
};

// The options that a usage text lists at the start of its lines, in order.
std::vector<HelpOption> OptionsInHelp(const std::string& usage);

// A valid value for a placeholder of the tools' help texts (an address for "A", a number for
// "N", ...).
std::string SampleValue(const std::string& placeholder);

} // namespace orvdsc::test
