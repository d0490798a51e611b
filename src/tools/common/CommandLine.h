#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orvdsc {

// One option of a tool's command line.
struct OptionSpec {
    int id;           // what the tool calls it; handed to the sink
    const char* name; // the long form, without "--"
    char shortName;   // the short form, or 0 for none
    bool takesValue;  // "--name VALUE", "--name=VALUE", "-x VALUE", "-xVALUE"
};

// Takes one option, in command-line order: its id and its value (nullptr for an option without
// one). Returns true, or false to refuse the value, with the reason in `why` when there is more
// to say than that it is invalid.
using OptionSink = std::function<bool(int id, const char* value, std::string& why)>;

// Parses the arguments after the program name with getopt_long: long options with their value
// as the next argument or behind "=", unambiguous abbreviations of long options, short options
// (grouped, or with the value attached), and "--" to end the options. Everything that is not an
// option goes to `operands` in order. Returns true, or false with a message for the user in
// `error` that names the option as it was written ("unknown option '--bogus'", "-p needs a
// value", "--json takes no value", "invalid value '70000' for --query-port: at most 65535").
[[nodiscard]] bool ParseCommandLine(const std::vector<std::string>& arguments,
                                    std::span<const OptionSpec> options, const OptionSink& sink,
                                    std::vector<std::string>& operands, std::string& error);

// ParseCommandLine for a tool that takes options only: the first operand is refused with
// "unexpected argument 'X'".
[[nodiscard]] bool ParseOptionsOnly(const std::vector<std::string>& arguments,
                                    std::span<const OptionSpec> options, const OptionSink& sink,
                                    std::string& error);

} // namespace orvdsc
