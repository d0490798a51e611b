#include "tools/scan/ScanOptions.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

namespace orvdsc {

ScanOptions::ScanOptions() {
    const DiscoveryConfig& defaults = ShippingDiscoveryDefaults();
    queryAddress = defaults.queryAddress;
    queryPort = defaults.queryPort;
    responsePort = defaults.responsePort;
    for (const char* const* option = defaults.socketOptions; *option != nullptr; ++option) {
        socketOptions.emplace_back(*option);
    }
    queryInterval = defaults.queryInterval;
    expirySeconds = defaults.expirySeconds;
    maxEndpoints = defaults.maxEndpoints;
    maxEndpointsPerAddress = defaults.maxEndpointsPerAddress;
}

DiscoveryConfig ScanOptions::MakeConfig() {
    DiscoveryConfig config = ShippingDiscoveryDefaults();
    optionPointers.clear();
    for (const std::string& option : socketOptions) {
        optionPointers.push_back(option.c_str());
    }
    optionPointers.push_back(nullptr);
    classPointers.clear();
    for (const std::string& name : classes) {
        classPointers.push_back(name.c_str());
    }
    classPointers.push_back(nullptr);
    config.queryAddress = queryAddress.c_str();
    config.queryPort = queryPort;
    config.responsePort = responsePort;
    config.socketOptions = optionPointers.data();
    config.queryInterval = queryInterval;
    config.expirySeconds = expirySeconds;
    config.maxEndpoints = maxEndpoints;
    config.maxEndpointsPerAddress = maxEndpointsPerAddress;
    config.classes = classes.empty() ? nullptr : classPointers.data();
    return config;
}

bool ReadUnsigned(const std::string& text, unsigned long limit, unsigned long& value) {
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && value <= limit;
}

namespace {

bool ReadSeconds(const std::string& text, double& seconds) {
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, seconds);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && seconds >= 0 &&
           seconds <= 1e9;
}

bool IsDottedQuad(const std::string& text) {
    int parts = 0;
    std::size_t start = 0;
    while (parts < 4) {
        std::size_t dot = text.find('.', start);
        std::string part = text.substr(start, dot == std::string::npos ? dot : dot - start);
        unsigned long octet = 0;
        if (part.size() > 3 || !ReadUnsigned(part, 255, octet)) {
            return false;
        }
        ++parts;
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return parts == 4 && std::count(text.begin(), text.end(), '.') == 3;
}

} // namespace

bool ParseScanOptions(const std::vector<std::string>& arguments, ScanOptions& options,
                      std::string& error) {
    using Handler = std::function<bool(const std::string&)>;
    auto port = [&](uint16_t& field) {
        return [&field](const std::string& value) {
            unsigned long number = 0;
            if (!ReadUnsigned(value, 65535, number)) {
                return false;
            }
            field = static_cast<uint16_t>(number);
            return true;
        };
    };
    // Why a value was refused, when there is more to say than that it is invalid.
    std::string reason;
    auto number32 = [&](uint32_t& field, unsigned long least, const char* tooSmall) {
        return [&field, &reason, least, tooSmall](const std::string& value) {
            unsigned long number = 0;
            if (!ReadUnsigned(value, 0xFFFFFFFFul, number)) {
                return false;
            }
            if (number < least) {
                reason = tooSmall;
                return false;
            }
            field = static_cast<uint32_t>(number);
            return true;
        };
    };
    const std::map<std::string, Handler> withValue = {
        {"--query-address",
         [&](const std::string& value) {
             options.queryAddress = value;
             return IsDottedQuad(value);
         }},
        {"--query-port", port(options.queryPort)},
        {"--response-port", port(options.responsePort)},
        {"--option",
         [&](const std::string& value) {
             if (!options.optionsGiven) {
                 options.socketOptions.clear();
                 options.optionsGiven = true;
             }
             options.socketOptions.push_back(value);
             return true;
         }},
        {"--class",
         [&](const std::string& value) {
             options.classes.push_back(value);
             return true;
         }},
        // An interval of 0 would ask for a query after every answer.
        {"--interval", number32(options.queryInterval, 1, "queries are at least 1 second apart")},
        {"--expiry", number32(options.expirySeconds, 0, "")},
        {"--max-endpoints",
         number32(options.maxEndpoints, 1, "at least 1 device must fit in the list")},
        {"--max-per-address",
         number32(options.maxEndpointsPerAddress, 1, "at least 1 port per address must fit")},
        {"--timeout",
         [&](const std::string& value) { return ReadSeconds(value, options.timeoutSeconds); }}};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool inlineValue = false;
        std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }
        if (name == "--json" || name == "--help" || name == "-h" || name == "--version") {
            if (inlineValue) {
                error = name + " takes no value";
                return false;
            }
            (name == "--json"      ? options.json
             : name == "--version" ? options.version
                                   : options.help) = true;
            continue;
        }
        auto handler = withValue.find(name);
        if (handler == withValue.end()) {
            error = "unknown option '" + arguments[i] + "'";
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return false;
            }
            value = arguments[++i];
        }
        reason.clear();
        if (!handler->second(value)) {
            error = "invalid value '" + value + "' for " + name;
            if (!reason.empty()) {
                error += ": " + reason;
            }
            return false;
        }
    }
    return true;
}

const char* ScanUsage() {
    return "Usage: orvdsc-scan [OPTION]...\n"
           "Finds devices with an embedded web server and prints them as they appear, change\n"
           "and expire. Without options it uses the program's built-in discovery settings.\n"
           "\n"
           "  --query-address A   where queries go (default 238.17.40.9)\n"
           "  --query-port N      port of the queries (default 1176)\n"
           "  --response-port N   local port for answers (default 1175; another is taken\n"
           "                      when it is busy)\n"
           "  --option STR        socket option, repeatable; given once, it replaces the\n"
           "                      default list (\"mcast:238.17.40.9\"). Options: bind:A,\n"
           "                      mcast:G[,I], mc-ttl:N, sndbuf:N, rcvbuf:N, ipv6, bind6:X\n"
           "  --class NAME        only new devices of this class, repeatable\n"
           "  --interval SECONDS  query pacing, at least 1 (default 2)\n"
           "  --expiry SECONDS    silence after which a device is removed (default 50)\n"
           "  --max-endpoints N   most devices listed at once; answers of further new\n"
           "                      devices are dropped until one expires (default 10000)\n"
           "  --max-per-address N most devices (ports) listed for one address (default 16)\n"
           "  --timeout SECONDS   stop after this time and exit with 0\n"
           "  --json              one JSON object per line and event\n"
           "  --help              this text\n"
           "  --version           the version\n"
           "\n"
           "Answers dropped at either limit are counted on stderr when the scanner ends.\n"
           "\n"
           "Exit status: 0 when stopped by --timeout or an interrupt, 1 when discovery could\n"
           "not start, 2 for bad options.\n";
}

} // namespace orvdsc
