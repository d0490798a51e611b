/*
 * Holds the scanner's command-line settings, starting from the built-in discovery defaults, and
 * turns them into a DiscoveryConfig. Parsing goes through ParseOptionsOnly with the SCAN_OPTIONS
 * table. Each option reaches TakeOption, which hands sources, interfaces, list and verbose to
 * TakeSearchOption. MakeConfig points the config's strings and lists into this object's own
 * vectors and strings, so the options must outlive the config and keep those members unchanged
 * while it is in use.
 */
#include "tools/scan/ScanOptions.h"

#include <optional>

#include "tools/common/AddressArgument.h"
#include "tools/common/CommandLine.h"
#include "tools/common/NumberArgument.h"

namespace orvdsc {

// The defaults are copied into owned strings so that parsed options can later replace them
// independently of the shared defaults.
ScanOptions::ScanOptions() {
    const DiscoveryConfig& defaults = ShippingDiscoveryDefaults();
    queryAddress = defaults.queryAddress;
    queryPort = defaults.queryPort;
    responsePort = defaults.responsePort;
    // The default socket options are a NULL-ended array; the copy stops at the NULL.
    for (const char* const* option = defaults.socketOptions; *option != nullptr; ++option) {
        socketOptions.emplace_back(*option);
    }
    queryInterval = defaults.queryInterval;
    expirySeconds = defaults.expirySeconds;
    maxEndpoints = defaults.maxEndpoints;
    maxEndpointsPerAddress = defaults.maxEndpointsPerAddress;
}

namespace {

// `texts` as a NULL-ended array of pointers in `pointers`.
const char* const* PointTo(const std::vector<std::string>& texts,
                           std::vector<const char*>& pointers) {
    // Clearing first means a repeated MakeConfig does not pile up old pointers. The pointers refer
    // to the strings inside `texts` and stay usable only while that vector is left unchanged.
    pointers.clear();
    for (const std::string& text : texts) {
        pointers.push_back(text.c_str());
    }
    // The closing NULL is always added, so an empty vector yields an array holding only NULL.
    pointers.push_back(nullptr);
    return pointers.data();
}

} // namespace

DiscoveryConfig ScanOptions::MakeConfig() {
    // Starting from the defaults keeps the shipping values for every field that is not set below.
    DiscoveryConfig config = ShippingDiscoveryDefaults();
    // The config holds a pointer into queryAddress, not a copy.
    config.queryAddress = queryAddress.c_str();
    config.queryPort = queryPort;
    config.responsePort = responsePort;
    config.socketOptions = PointTo(socketOptions, optionPointers);
    config.queryInterval = queryInterval;
    config.expirySeconds = expirySeconds;
    config.maxEndpoints = maxEndpoints;
    config.maxEndpointsPerAddress = maxEndpointsPerAddress;
    const char* const* classList = PointTo(classes, classPointers);
    // An empty class list is handed over as NULL rather than as an array holding only the NULL.
    // The same applies to interfaces below.
    config.classes = classes.empty() ? nullptr : classList;
    const char* const* interfaceList = PointTo(interfaces, interfacePointers);
    config.interfaces = interfaces.empty() ? nullptr : interfaceList;
    return config;
}

namespace {

// These values are the ids that link SCAN_OPTIONS rows to the cases of TakeOption and
// TakeSearchOption.
enum ScanOption {
    QUERY_ADDRESS,
    QUERY_PORT,
    RESPONSE_PORT,
    SOCKET_OPTION,
    CLASS,
    INTERVAL,
    EXPIRY,
    MAX_ENDPOINTS,
    MAX_PER_ADDRESS,
    TIMEOUT,
    SOURCE,
    INTERFACE,
    LIST,
    VERBOSE,
    JSON,
    HELP,
    VERSION,
};

// Each row gives an id, a long name, a short letter (0 for none) and a flag that is true for
// exactly the options TakeOption reads a value from.
constexpr OptionSpec SCAN_OPTIONS[] = {
    {QUERY_ADDRESS, "query-address", 'a', true},
    {QUERY_PORT, "query-port", 'p', true},
    {RESPONSE_PORT, "response-port", 'r', true},
    {SOCKET_OPTION, "option", 'o', true},
    {CLASS, "class", 'c', true},
    {INTERVAL, "interval", 'i', true},
    {EXPIRY, "expiry", 'e', true},
    // The list limits are spelled out: they guard against a flood of made-up devices.
    {MAX_ENDPOINTS, "max-endpoints", 0, true},
    {MAX_PER_ADDRESS, "max-per-address", 0, true},
    {TIMEOUT, "timeout", 't', true},
    {SOURCE, "source", 's', true},
    // Spelled out: -i is the interval.
    {INTERFACE, "interface", 0, true},
    {LIST, "list", 'l', false},
    {VERBOSE, "verbose", 'v', false},
    {JSON, "json", 'j', false},
    {HELP, "help", 'h', false},
    {VERSION, "version", 'V', false},
};

// The upper bound for counts and seconds, the largest uint32_t.
constexpr uint32_t MOST_32 = 0xFFFFFFFFu;

// The range 0 to 65535 makes the cast to uint16_t lossless. Port 0 is accepted.
bool ReadPort(const char* text, uint16_t& port, std::string& why) {
    uint32_t number = 0;
    if (!ReadWholeNumber(text, 0, 65535, number, why)) {
        return false;
    }
    port = static_cast<uint16_t>(number);
    return true;
}

// A count or a number of seconds; `tooSmall`, when given, says why a value below `least`
// cannot work.
bool ReadCount(const char* text, uint32_t least, const char* tooSmall, uint32_t& field,
               std::string& why) {
    // Only a message beginning with "at least", the too-small case, is replaced; a text that is
    // not a number keeps its own message. With --interval 0 the error reads "queries are at least
    // 1 second apart".
    if (!ReadWholeNumber(text, least, MOST_32, field, why)) {
        // rfind with position 0 tests for a prefix only.
        if (tooSmall != nullptr && why.rfind("at least", 0) == 0) {
            why = tooSmall;
        }
        return false;
    }
    return true;
}

// The options that choose where and how to search: sources, interfaces, list and verbose.
bool TakeSearchOption(ScanOptions& options, int id, const char* value, std::string& why) {
    switch (id) {
    // The first --source clears the default set and each later one adds its bit: -s orvp -s ssdp
    // leaves exactly those two.
    case SOURCE: {
        std::optional<ServiceSource> source = ParseServiceSource(value);
        if (!source) {
            why = "not a source (orvp, dns-sd, ssdp)";
            return false;
        }
        if (!options.sourcesGiven) {
            options.sources = 0;
            options.sourcesGiven = true;
        }
        options.sources |= SourceBit(*source);
        return true;
    }
    case INTERFACE:
        // An empty name would match no interface, so it is refused here.
        if (*value == '\0') {
            why = "an interface name is needed";
            return false;
        }
        options.interfaces.emplace_back(value);
        return true;
    case LIST:
        options.list = true;
        return true;
    case VERBOSE:
        options.verbose = true;
        return true;
    // Any id not handled in either switch makes parsing fail.
    default:
        return false;
    }
}

bool TakeOption(ScanOptions& options, int id, const char* value, std::string& why) {
    switch (id) {
    case QUERY_ADDRESS: {
        uint32_t address = 0;
        // The text itself is kept; ReadIPv4Address only checks that it is an IPv4 address, and the
        // parsed value is not stored.
        options.queryAddress = value;
        if (!ReadIPv4Address(value, address)) {
            why = NOT_AN_ADDRESS;
            return false;
        }
        return true;
    }
    case QUERY_PORT:
        return ReadPort(value, options.queryPort, why);
    case RESPONSE_PORT:
        return ReadPort(value, options.responsePort, why);
    case SOCKET_OPTION:
        // Like --source, the first --option replaces the default list and later ones append.
        if (!options.optionsGiven) {
            options.socketOptions.clear();
            options.optionsGiven = true;
        }
        options.socketOptions.emplace_back(value);
        return true;
    case CLASS:
        // Classes only accumulate; a repeated name is stored again.
        options.classes.emplace_back(value);
        return true;
    case INTERVAL:
        // An interval of 0 would ask for a query after every answer.
        return ReadCount(value, 1, "queries are at least 1 second apart", options.queryInterval,
                         why);
    case EXPIRY:
        // Unlike the other counts, an expiry of 0 is accepted.
        return ReadCount(value, 0, nullptr, options.expirySeconds, why);
    case MAX_ENDPOINTS:
        return ReadCount(value, 1, "at least 1 device must fit in the list", options.maxEndpoints,
                         why);
    case MAX_PER_ADDRESS:
        return ReadCount(value, 1, "at least 1 port per address must fit",
                         options.maxEndpointsPerAddress, why);
    case TIMEOUT:
        return ReadSeconds(value, options.timeoutSeconds, why);
    case JSON:
        options.json = true;
        return true;
    case HELP:
        options.help = true;
        return true;
    case VERSION:
        options.version = true;
        return true;
    default:
        // The options not handled above go to TakeSearchOption, which refuses the ids it does not
        // know either.
        return TakeSearchOption(options, id, value, why);
    }
}

} // namespace

bool ParseScanOptions(const std::vector<std::string>& arguments, ScanOptions& options,
                      std::string& error) {
    // Each call assigns to `options`, so for a repeated single-valued option the value handled
    // last remains.
    auto sink = [&options](int id, const char* value, std::string& why) {
        return TakeOption(options, id, value, why);
    };
    return ParseOptionsOnly(arguments, SCAN_OPTIONS, sink, error);
}

const char* ScanUsage() {
    // The defaults in this text are literals and are not read from ShippingDiscoveryDefaults, so a
    // change to the defaults needs a matching change here.
    return "Usage: orvdsc-scan [OPTION]...\n"
           "Finds devices with an embedded web server and prints them as they appear, change\n"
           "and expire. Without options it uses the program's built-in discovery settings.\n"
           "\n"
           "  -a, --query-address A    where queries go (default 238.17.40.9)\n"
           "  -p, --query-port N       port of the queries (default 1176)\n"
           "  -r, --response-port N    local port for answers (default 1175; another is\n"
           "                           taken when it is busy)\n"
           "  -o, --option STR         socket option, repeatable; given once, it replaces the\n"
           "                           default list (\"mcast-all:238.17.40.9\",\n"
           "                           \"rcvbuf-try:4194304\"). Options: bind:A, mcast:G[,I],\n"
           "                           mcast-all:G, mc-ttl:N, sndbuf:N, rcvbuf:N,\n"
           "                           rcvbuf-try:N, ipv6, bind6:X\n"
           "  -c, --class NAME         only new devices of this class, repeatable\n"
           "  -i, --interval SECONDS   query pacing, at least 1 (default 2)\n"
           "  -e, --expiry SECONDS     silence after which a device is removed (default 50)\n"
           "      --max-endpoints N    most devices listed at once; answers of further new\n"
           "                           devices are dropped until one expires (default 10000)\n"
           "      --max-per-address N  most devices (ports) listed for one address\n"
           "                           (default 16)\n"
           "  -t, --timeout SECONDS    stop after this time and exit with 0\n"
           "  -s, --source SOURCE      find devices by orvp (our own protocol), dns-sd or\n"
           "                           ssdp; repeatable (default: every source)\n"
           "      --interface NAME     only on this network interface, repeatable\n"
           "  -l, --list               wait until a few query rounds bring nothing new, print\n"
           "                           the list once and exit\n"
           "  -v, --verbose            each query round and, at the end, a summary per\n"
           "                           interface and source on stderr\n"
           "  -j, --json               one JSON object per line and event (with --list, one\n"
           "                           JSON array)\n"
           "  -h, --help               this text\n"
           "  -V, --version            the version\n"
           "\n"
           "A value follows its option as the next argument or behind '='; '--' ends the\n"
           "options. Answers dropped at either limit are counted on stderr when the scanner\n"
           "ends.\n"
           "\n"
           "Exit status: 0 when stopped by --timeout or an interrupt, or with --list when a\n"
           "device was found; 3 with --list when none was; 1 when discovery could not start,\n"
           "2 for bad options.\n";
}

} // namespace orvdsc
