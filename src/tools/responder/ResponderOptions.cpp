/*
 * Turns the responder's command line into ResponderOptions, and those into the Responder's
 * configuration and devices. ParseResponderOptions feeds each option through TakeOption, which
 * checks and stores one value at a time. CheckTogether then applies the rules that span several
 * options, unless help or version was asked for. RunResponder later calls AddDevices and then Open
 * with MakeConfig's result.
 */
#include "tools/responder/ResponderOptions.h"

#include "discovery/device/Responder.h"
#include "text/Status.h"
#include "tools/common/AddressArgument.h"
#include "tools/common/CommandLine.h"
#include "tools/common/NumberArgument.h"

namespace orvdsc {

namespace {

// Ids handed to TakeOption through the sink; an id without a case in its switch is refused as an
// invalid value.
enum ResponderOption {
    DEVICE,
    GENERATE,
    GENERATE_PORT_BASE,
    SOURCE,
    LISTEN,
    QUERY_PORT,
    RESPONSE_PORT,
    GROUP,
    NO_GROUP,
    INTERFACE,
    RATE,
    QUERIER_BUDGET,
    TOTAL_BUDGET,
    HELP,
    VERSION,
};

// Load generation and the answer limits have long forms only: they are meant to be spelled out.
constexpr OptionSpec RESPONDER_OPTIONS[] = {
    {DEVICE, "device", 'd', true},
    {GENERATE, "generate", 0, true},
    {GENERATE_PORT_BASE, "generate-port-base", 0, true},
    {SOURCE, "source", 's', true},
    {LISTEN, "listen", 'l', true},
    {QUERY_PORT, "query-port", 'p', true},
    {RESPONSE_PORT, "response-port", 'r', true},
    {GROUP, "group", 'g', true},
    {NO_GROUP, "no-group", 'n', false},
    {INTERFACE, "interface", 'i', true},
    {RATE, "rate", 0, true},
    {QUERIER_BUDGET, "querier-budget", 0, true},
    {TOTAL_BUDGET, "total-budget", 0, true},
    {HELP, "help", 'h', false},
    {VERSION, "version", 'V', false},
};

// Caps for --generate and for the rate and both byte budgets; values above them get "at most N"
// from ReadWholeNumber.
constexpr uint32_t MOST_GENERATED = 1000000;
constexpr uint32_t MOST_PER_SECOND = 1000000000;

// Takes 0 to 65535; the usage text reads 0 for --query-port as any free port.
bool ReadPort(const char* text, uint16_t& port, std::string& why) {
    uint32_t number = 0;
    if (!ReadWholeNumber(text, 0, 65535, number, why)) {
        return false;
    }
    port = static_cast<uint16_t>(number);
    return true;
}

// The text goes into `field` before it is checked, so a refused value still overwrites the field,
// though the parse then fails. The parsed address is dropped; MakeConfig uses the text.
bool ReadAddressInto(const char* text, std::string& field, std::string& why) {
    uint32_t address = 0;
    field = text;
    if (!ReadIPv4Address(text, address)) {
        why = NOT_AN_ADDRESS;
        return false;
    }
    return true;
}

// Later occurrences of an option overwrite earlier ones, except --device and --source, which
// accumulate. A false return with `why` left empty gives only "invalid value" in
// ParseCommandLine's message.
bool TakeOption(ResponderOptions& options, int id, const char* value, std::string& why) {
    switch (id) {
    case DEVICE:
        options.devices.emplace_back(value);
        return true;
    case GENERATE:
        return ReadWholeNumber(value, 0, MOST_GENERATED, options.generate, why);
    case GENERATE_PORT_BASE:
        return ReadPort(value, options.generatePortBase, why);
    case SOURCE:
        // IsLoopbackAddress also refuses anything that is not a dotted quad, so this one test
        // covers both cases.
        if (!IsLoopbackAddress(value)) {
            why = "a loopback address 127.x.x.x is needed";
            return false;
        }
        options.sources.emplace_back(value);
        return true;
    case LISTEN:
        return ReadAddressInto(value, options.listenAddress, why);
    case QUERY_PORT:
        return ReadPort(value, options.queryPort, why);
    case RESPONSE_PORT:
        return ReadPort(value, options.responsePort, why);
    case GROUP:
        return ReadAddressInto(value, options.group, why);
    case NO_GROUP:
        // With the group empty, MakeConfig emits no mcast option; a later --group sets it again,
        // because options are taken in order.
        options.group.clear();
        return true;
    case INTERFACE:
        return ReadAddressInto(value, options.interfaceAddress, why);
    case RATE:
        return ReadWholeNumber(value, 0, MOST_PER_SECOND, options.answersPerSecond, why);
    case QUERIER_BUDGET:
        return ReadWholeNumber(value, 0, MOST_PER_SECOND, options.querierBytesPerSecond, why);
    case TOTAL_BUDGET:
        return ReadWholeNumber(value, 0, MOST_PER_SECOND, options.totalBytesPerSecond, why);
    case HELP:
        options.help = true;
        return true;
    case VERSION:
        options.version = true;
        return true;
    default:
        return false;
    }
}

// What the options ask for as a whole: devices to announce, ports that exist, and limits lifted
// only where nobody outside this host can reach the responder.
bool CheckTogether(const ResponderOptions& options, std::string& error) {
    // --generate 0 means no generated devices, so one of the two options must supply at least one
    // device.
    if (options.devices.empty() && options.generate == 0) {
        error = "no devices: give --device FIELDS or --generate N";
        return false;
    }
    // Generated devices share each port across the source addresses. Example: 10 devices, 3
    // sources and base 65532 give a last port of 65532 + 9 / 3 = 65535, which is accepted; base
    // 65533 would give 65536, which is refused.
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
    // An empty listenAddress (any address) fails IsLoopbackAddress, so a lifted limit needs an
    // explicit loopback --listen.
    if (lifted != nullptr && !IsLoopbackAddress(options.listenAddress.c_str())) {
        error = std::string(lifted) + " (no limit) needs --listen with a loopback address";
        return false;
    }
    return true;
}

} // namespace

// Ports and limits are copied across. The addresses become socket option strings: "bind:A" for
// --listen, and "mcast:G" or "mcast:G,I" when an interface was given. With the group empty,
// --interface has no effect here.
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
        // The parser took only loopback addresses.
        if (ReadIPv4Address(source.c_str(), address)) {
            addresses.push_back(address);
        }
    }
    // `next` is shared by explicit and generated devices. Example: with 2 sources and 3 --device
    // entries, the devices go to A, B and A, and the first generated device goes to B.
    std::size_t next = 0;
    // Devices are spread over the source addresses in turn; without any, they answer from the
    // query socket.
    auto source = [&]() { return addresses.empty() ? 0u : addresses[next++ % addresses.size()]; };
    for (const std::string& fields : devices) {
        int status = responder.AddDevice(fields.c_str(), source());
        // Any status other than the two named ones is reported as malformed fields.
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
        // Example: with 3 sources and base 10000, devices 0 to 2 get port 10000 and devices 3 to 5
        // get 10001; the turn of sources keeps each address and port pair apart.
        std::size_t perPort = addresses.empty() ? 1 : addresses.size();
        uint32_t port = generatePortBase + static_cast<uint32_t>(i / perPort);
        // The fields are query-string text: %20 encodes the spaces of the description.
        std::string fields = "port=" + std::to_string(port) + "&descr=Generated%20device%20" +
                             std::to_string(i) + "&class=generated";
        // One port, well-formed and short: only running out of memory could refuse these fields,
        // and then the device is left out.
        (void)responder.AddDevice(fields.c_str(), source());
    }
    return true;
}

bool ParseResponderOptions(const std::vector<std::string>& arguments, ResponderOptions& options,
                           std::string& error) {
    auto sink = [&options](int id, const char* value, std::string& why) {
        return TakeOption(options, id, value, why);
    };
    // Operands are refused here, and any error already names the option as the user wrote it.
    if (!ParseOptionsOnly(arguments, RESPONDER_OPTIONS, sink, error)) {
        return false;
    }
    // Help and version skip the combined checks, so "--help" alone works without any device.
    if (options.help || options.version) {
        return true;
    }
    return CheckTogether(options, error);
}

// The ranges and the loopback rule stated here mirror the checks in TakeOption and CheckTogether;
// changing one means changing the other.
const char* ResponderUsage() {
    return "Usage: orvdsc-responder [OPTION]... --device FIELDS...\n"
           "Answers discovery queries for one or many devices with an embedded web server.\n"
           "\n"
           "  -d, --device FIELDS          a device, as query-string fields, repeatable; e.g.\n"
           "                               port=8080&descr=Lab%20printer&class=printer\n"
           "      --generate N             N generated devices (load tests), ports from the base\n"
           "      --generate-port-base N   first generated port (default 10000)\n"
           "  -s, --source A               answer from this loopback address, repeatable;\n"
           "                               devices are spread over the addresses in turn\n"
           "  -l, --listen A               local address of the query socket (default: any)\n"
           "  -p, --query-port N           port of the queries (default 1176; 0: any free port)\n"
           "  -r, --response-port N        answer port when a query names none (default 1175)\n"
           "  -g, --group G                multicast group to join (default 238.17.40.9)\n"
           "  -n, --no-group               join no group (unicast queries only)\n"
           "  -i, --interface A            join the group on the interface with this address\n"
           "      --querier-budget BYTES   answer bytes per second to each querier address\n"
           "                               (default 16384)\n"
           "      --total-budget BYTES     answer bytes per second to all queriers together\n"
           "                               (default 65536)\n"
           "      --rate N                 answers per second to each querier (default 200);\n"
           "                               0 lifts this limit and both budgets\n"
           "                               (a limit of 0 needs a loopback --listen)\n"
           "  -h, --help                   this text\n"
           "  -V, --version                the version\n"
           "\n"
           "A value follows its option as the next argument or behind '='; '--' ends the\n"
           "options. Only queries from a host on a subnet of the interface they arrive on are\n"
           "answered. Prints 'ready port=N devices=N' when it serves. SIGINT or SIGTERM end it\n"
           "with 0, after a summary on stderr that counts the queries dropped off-link or over\n"
           "budget. Exit status 2 for bad options, 1 when the sockets cannot be opened or the\n"
           "network interfaces cannot be listed.\n";
}

} // namespace orvdsc
