/*
 * Reads the options that a tool's usage text lists and supplies values for their placeholders.
 * OptionsInHelp splits the text into lines and keeps each one that ReadHelpLine can read as a
 * HelpOption. SampleValue gives a value the tools accept for each placeholder word.
 */
#include "tools/HelpOptions.h"

#include "text/Ascii.h"

#include <map>
#include <sstream>

namespace orvdsc::test {

namespace {

// The option that a help line starts with, if it starts with one.
bool ReadHelpLine(const std::string& text, HelpOption& option) {
    std::size_t at = 2;
    // Two layouts are read: "  -x, --long" puts the short form at column 2, and six spaces put the
    // long form alone; either way the long form starts at column 6.
    if (text.rfind("  -", 0) == 0 && text.size() > 6 && ascii::IsAlpha(text[3]) &&
        text.compare(4, 2, ", ") == 0) {
        option.shortForm = text.substr(2, 2);
        at = 6;
    } else if (text.rfind("      ", 0) == 0) {
        at = 6;
    } else {
        return false;
    }
    if (text.compare(at, 2, "--") != 0 || at + 2 >= text.size() || !ascii::IsAlpha(text[at + 2])) {
        return false;
    }
    std::size_t end = text.find(' ', at);
    option.longForm = text.substr(at, end == std::string::npos ? end : end - at);
    // A word after the long form is its placeholder only if it starts with a capital: "  -p,
    // --query-port N   ..." gives "-p", "--query-port" and "N".
    if (end != std::string::npos && end + 1 < text.size() && ascii::IsUpper(text[end + 1])) {
        std::size_t placeholderEnd = text.find(' ', end + 1);
        option.placeholder =
            text.substr(end + 1, placeholderEnd == std::string::npos ? placeholderEnd
                                                                     : placeholderEnd - end - 1);
    }
    return true;
}

} // namespace

std::vector<HelpOption> OptionsInHelp(const std::string& usage) {
    std::vector<HelpOption> options;
    std::istringstream lines(usage);
    std::string text;
    while (std::getline(lines, text)) {
        HelpOption option;
        if (ReadHelpLine(text, option)) {
            options.push_back(option);
        }
    }
    return options;
}

std::string SampleValue(const std::string& placeholder) {
    static const std::map<std::string, std::string> samples = {
        {"A", "127.0.0.1"}, {"G", "239.1.2.3"},        {"N", "7"},    {"SECONDS", "7"},
        {"BYTES", "7"},     {"STR", "bind:127.0.0.1"}, {"NAME", "x"}, {"FIELDS", "port=7"},
        {"OUTPUT", "out"},  {"SOURCE", "ssdp"}};
    auto sample = samples.find(placeholder);
    // An unknown placeholder gives an empty value.
    return sample != samples.end() ? sample->second : "";
}

} // namespace orvdsc::test
