#include "tools/HelpOptions.h"

#include <map>
#include <sstream>

namespace orvdsc::test {

namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The option that a help line starts with, if it starts with one.
bool ReadHelpLine(const std::string& text, HelpOption& option) {
    std::size_t at = 2;
    if (text.rfind("  -", 0) == 0 && text.size() > 6 && IsLetter(text[3]) &&
        text.compare(4, 2, ", ") == 0) {
        option.shortForm = text.substr(2, 2);
        at = 6;
    } else if (text.rfind("      ", 0) == 0) {
        at = 6;
    } else {
        return false;
    }
    if (text.compare(at, 2, "--") != 0 || at + 2 >= text.size() || !IsLetter(text[at + 2])) {
        return false;
    }
    std::size_t end = text.find(' ', at);
    option.longForm = text.substr(at, end == std::string::npos ? end : end - at);
    if (end != std::string::npos && end + 1 < text.size() && text[end + 1] >= 'A' &&
        text[end + 1] <= 'Z') {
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
    return sample != samples.end() ? sample->second : "";
}

} // namespace orvdsc::test
