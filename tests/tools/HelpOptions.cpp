#include "tools/HelpOptions.h"

#include <map>
#include <regex>
#include <sstream>

namespace orvdsc::test {

std::vector<HelpOption> OptionsInHelp(const std::string& usage) {
    static const std::regex line(R"(^  (?:(-[A-Za-z]), |    )(--[a-z][a-z0-9-]*)(?: ([A-Z]+))?  )");
    std::vector<HelpOption> options;
    std::istringstream lines(usage);
    std::string text;
    while (std::getline(lines, text)) {
        std::smatch match;
        if (std::regex_search(text, match, line)) {
            options.push_back({match[1], match[2], match[3]});
        }
    }
    return options;
}

std::string SampleValue(const std::string& placeholder) {
    static const std::map<std::string, std::string> samples = {
        {"A", "127.0.0.1"}, {"G", "239.1.2.3"},   {"N", "7"},
        {"SECONDS", "7"},   {"BYTES", "7"},       {"STR", "bind:127.0.0.1"},
        {"NAME", "x"},      {"FIELDS", "port=7"}, {"OUTPUT", "out"}};
    auto sample = samples.find(placeholder);
    return sample != samples.end() ? sample->second : "";
}

} // namespace orvdsc::test
