#include "tools/responder/ResponderOptions.h"

#include <charconv>
#include <functional>
#include <map>

#include "discovery/device/Responder.h"
#include "discovery/engine/SocketUtil.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

bool ReadNumber(const std::string& text, unsigned long limit, unsigned long& value) {
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && value <= limit;
}

// A strict dotted quad, written into `address` (network order).
bool ReadAddress(const std::string& text, uint32_t& address) {
    unsigned long octets[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        std::size_t dot = i < 3 ? text.find('.', start) : text.size();
        if (dot == std::string::npos ||
            !ReadNumber(text.substr(start, dot - start), 255, octets[i]) || dot - start > 3) {
            return false;
        }
        start = dot + 1;
    }
    address = AddressFromOctets(static_cast<uint8_t>(octets[0]), static_cast<uint8_t>(octets[1]),
                                static_cast<uint8_t>(octets[2]), static_cast<uint8_t>(octets[3]));
    return true;
}

bool IsLoopback(const std::string& text) {
    uint32_t address = 0;
    return ReadAddress(text, address) && text.rfind("127.", 0) == 0;
}

} // namespace

ResponderConfig ResponderOptions::MakeConfig() const {
    ResponderConfig config;
    config.queryPort = queryPort;
    config.defaultResponsePort = responsePort;
    config.answersPerSecond = answersPerSecond;
    config.querierBytesPerSecond = querierBytesPerSecond;
    config.totalBytesPerSecond = totalBytesPerSecond;
    if (!listenAddress.empty()) {
        config.socketOptions.push_back("bind:" + listenAddress);
    }
    if (!group.empty()) {
        config.socketOptions.push_back("mcast:" + group +
                                       (interfaceAddress.empty() ? "" : "," + interfaceAddress));
    }
    return config;
}

bool ResponderOptions::AddDevices(Responder& responder, std::string& error) const {
    std::vector<uint32_t> addresses;
    for (const std::string& source : sources) {
        uint32_t address = 0;
        ReadAddress(source, address);
        addresses.push_back(address);
    }
    std::size_t next = 0;
    // Devices are spread over the source addresses in turn; without any, they answer from the
    // query socket.
    auto source = [&]() { return addresses.empty() ? 0u : addresses[next++ % addresses.size()]; };
    for (const std::string& fields : devices) {
        int status = responder.AddDevice(fields.c_str(), source());
        if (status != ST_OK) {
            error = "invalid --device '" + fields + "': " +
                    (status == ST_BAD_ARG   ? "it needs exactly one port field"
                     : status == ST_NO_ROOM ? "the answer would be longer than 1379 bytes"
                                            : "it is not name=value text joined by '&'");
            return false;
        }
    }
    // Generated devices differ by port and, with several sources, by address.
    for (uint32_t i = 0; i < generate; ++i) {
        std::size_t perPort = addresses.empty() ? 1 : addresses.size();
        uint32_t port = generatePortBase + static_cast<uint32_t>(i / perPort);
        std::string fields = "port=" + std::to_string(port) + "&descr=Generated%20device%20" +
                             std::to_string(i) + "&class=generated";
        responder.AddDevice(fields.c_str(), source());
    }
    return true;
}

bool ParseResponderOptions(const std::vector<std::string>& arguments, ResponderOptions& options,
                           std::string& error) {
    using Handler = std::function<bool(const std::string&)>;
    auto port = [](uint16_t& field) {
        return [&field](const std::string& value) {
            unsigned long number = 0;
            if (!ReadNumber(value, 65535, number)) {
                return false;
            }
            field = static_cast<uint16_t>(number);
            return true;
        };
    };
    auto perSecond = [](uint32_t& field) {
        return [&field](const std::string& value) {
            unsigned long number = 0;
            if (!ReadNumber(value, 1000000000, number)) {
                return false;
            }
            field = static_cast<uint32_t>(number);
            return true;
        };
    };
    auto address = [](std::string& field, bool loopbackOnly) {
        return [&field, loopbackOnly](const std::string& value) {
            uint32_t parsed = 0;
            field = value;
            return ReadAddress(value, parsed) && (!loopbackOnly || IsLoopback(value));
        };
    };
    std::string source;
    const std::map<std::string, Handler> withValue = {
        {"--device",
         [&](const std::string& value) {
             options.devices.push_back(value);
             return true;
         }},
        {"--generate",
         [&](const std::string& value) {
             unsigned long number = 0;
             if (!ReadNumber(value, 1000000, number)) {
                 return false;
             }
             options.generate = static_cast<uint32_t>(number);
             return true;
         }},
        {"--generate-port-base", port(options.generatePortBase)},
        {"--source",
         [&](const std::string& value) {
             if (!address(source, true)(value)) {
                 return false;
             }
             options.sources.push_back(value);
             return true;
         }},
        {"--listen", address(options.listenAddress, false)},
        {"--query-port", port(options.queryPort)},
        {"--response-port", port(options.responsePort)},
        {"--group", address(options.group, false)},
        {"--interface", address(options.interfaceAddress, false)},
        {"--rate", perSecond(options.answersPerSecond)},
        {"--querier-budget", perSecond(options.querierBytesPerSecond)},
        {"--total-budget", perSecond(options.totalBytesPerSecond)}};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        if (name == "--no-group") {
            options.group.clear();
            continue;
        }
        auto handler = withValue.find(name);
        if (handler == withValue.end()) {
            error = "unknown option '" + name + "'";
            return false;
        }
        if (i + 1 >= arguments.size()) {
            error = name + " needs a value";
            return false;
        }
        const std::string& value = arguments[++i];
        if (!handler->second(value)) {
            error = "invalid value '" + value + "' for " + name +
                    (name == "--source" ? " (a loopback address 127.x.x.x is needed)" : "");
            return false;
        }
    }
    if (options.help || options.version) {
        return true;
    }
    if (options.devices.empty() && options.generate == 0) {
        error = "no devices: give --device FIELDS or --generate N";
        return false;
    }
    uint64_t perAddress = options.sources.empty() ? 1 : options.sources.size();
    if (options.generate > 0 &&
        options.generatePortBase + (options.generate - 1) / perAddress > 65535) {
        error = "--generate: the generated ports would run beyond 65535 (use more --source "
                "addresses or a lower --generate-port-base)";
        return false;
    }
    // Without a limit, many devices answering one forged query would flood its claimed sender;
    // that is only acceptable where nothing can reach the responder from outside.
    const char* const lifted = options.answersPerSecond == 0        ? "--rate 0"
                               : options.querierBytesPerSecond == 0 ? "--querier-budget 0"
                               : options.totalBytesPerSecond == 0   ? "--total-budget 0"
                                                                    : nullptr;
    if (lifted != nullptr && !IsLoopback(options.listenAddress)) {
        error = std::string(lifted) + " (no limit) needs --listen with a loopback address";
        return false;
    }
    return true;
}

const char* ResponderUsage() {
    return "Usage: orvdsc-responder [OPTION]... --device FIELDS...\n"
           "Answers discovery queries for one or many devices with an embedded web server.\n"
           "\n"
           "  --device FIELDS          a device, as query-string fields, repeatable; e.g.\n"
           "                           port=8080&scheme=https&descr=Lab%20printer&class=printer\n"
           "  --generate N             N generated devices (load tests), ports from the base\n"
           "  --generate-port-base N   first generated port (default 10000)\n"
           "  --source A               answer from this loopback address, repeatable; devices\n"
           "                           are spread over the addresses in turn\n"
           "  --listen A               local address of the query socket (default: any)\n"
           "  --query-port N           port of the queries (default 1176; 0: any free port)\n"
           "  --response-port N        answer port when a query names none (default 1175)\n"
           "  --group G                multicast group to join (default 238.17.40.9)\n"
           "  --no-group               join no group (unicast queries only)\n"
           "  --interface A            join the group on the interface with this address\n"
           "  --querier-budget BYTES   answer bytes per second to each querier address\n"
           "                           (default 16384)\n"
           "  --total-budget BYTES     answer bytes per second to all queriers together\n"
           "                           (default 65536)\n"
           "  --rate N                 answers per second to each querier (default 200);\n"
           "                           0 lifts this limit and both budgets\n"
           "                           (a limit of 0 needs a loopback --listen)\n"
           "  --help, --version\n"
           "\n"
           "Only queries from a host on a subnet of the interface they arrive on are answered.\n"
           "Prints 'ready port=N devices=N' when it serves. SIGINT or SIGTERM end it with 0,\n"
           "after a summary on stderr that counts the queries dropped off-link or over budget.\n"
           "Exit status 2 for bad options, 1 when the sockets cannot be opened or the network\n"
           "interfaces cannot be listed.\n";
}

} // namespace orvdsc
