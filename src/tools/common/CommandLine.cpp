#include "tools/common/CommandLine.h"

#include <getopt.h>

#include <string_view>

namespace orvdsc {

namespace {

// getopt_long returns this for an operand when the option string starts with '-', which keeps
// operands in order whatever POSIXLY_CORRECT says.
constexpr int OPERAND = 1;
// Options without a short form are told apart by values above every character.
constexpr int LONG_ONLY = 256;

int CodeOf(std::span<const OptionSpec> options, std::size_t index) {
    return options[index].shortName != 0 ? static_cast<unsigned char>(options[index].shortName)
                                         : LONG_ONLY + static_cast<int>(index);
}

const OptionSpec* FindByCode(std::span<const OptionSpec> options, int code) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (CodeOf(options, i) == code) {
            return &options[i];
        }
    }
    return nullptr;
}

// How the user wrote the option: its long form when the argument that held it starts with "--",
// else its short form.
std::string Spelling(const OptionSpec& option, const char* argument) {
    if (option.shortName != 0 && std::string_view(argument).rfind("--", 0) != 0) {
        return std::string("-") + option.shortName;
    }
    return std::string("--") + option.name;
}

// The message for an option that getopt_long did not take; `argument` is the argument that held
// it and `code` what getopt_long left in optopt.
std::string RefusedOption(std::span<const OptionSpec> options, const char* argument, int code) {
    // A known option here either lacks its value or was given one it does not take.
    if (const OptionSpec* known = code != 0 ? FindByCode(options, code) : nullptr) {
        return Spelling(*known, argument) +
               (known->takesValue ? " needs a value" : " takes no value");
    }
    if (code != 0) {
        return "unknown option '-" + std::string(1, static_cast<char>(code)) + "'";
    }
    std::string_view text(argument);
    std::string_view name = text.substr(0, text.find('='));
    std::string candidates;
    for (const OptionSpec& option : options) {
        std::string longName = std::string("--") + option.name;
        if (name.size() > 2 && longName.rfind(name, 0) == 0) {
            candidates += (candidates.empty() ? "" : ", ") + longName;
        }
    }
    if (candidates.find(',') != std::string::npos) {
        return "ambiguous option '" + std::string(name) + "' (" + candidates + ")";
    }
    return "unknown option '" + std::string(name) + "'";
}

// The option tables of getopt_long for `options`. The short options start with '-' (operands
// come back in order, as code 1) and ':' (a missing value is reported, not printed).
struct GetoptTables {
    explicit GetoptTables(std::span<const OptionSpec> options) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            const OptionSpec& entry = options[i];
            if (entry.shortName != 0) {
                shortOptions += entry.shortName;
                shortOptions += entry.takesValue ? ":" : "";
            }
            longOptions.push_back({entry.name, entry.takesValue ? required_argument : no_argument,
                                   nullptr, CodeOf(options, i)});
        }
        longOptions.push_back({nullptr, 0, nullptr, 0});
    }

    std::string shortOptions = "-:";
    std::vector<option> longOptions;
};

// A copy of the arguments behind a program name, as the writable argv that getopt_long takes.
struct ArgumentVector {
    explicit ArgumentVector(const std::vector<std::string>& arguments) : storage({"program"}) {
        storage.insert(storage.end(), arguments.begin(), arguments.end());
        for (std::string& argument : storage) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
    }

    int Count() const { return static_cast<int>(storage.size()); }

    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

} // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments,
                      std::span<const OptionSpec> options, const OptionSink& sink,
                      std::vector<std::string>& operands, std::string& error) {
    const GetoptTables tables(options);
    ArgumentVector argv(arguments);
    // 0 starts a fresh scan, so that one process can parse more than one command line.
    optind = 0;
    opterr = 0;
    for (;;) {
        // Options are not permuted, so the argument at optind holds the option about to be read.
        const char* argument = argv.pointers[static_cast<std::size_t>(optind > 0 ? optind : 1)];
        optopt = 0;
        const int code =
            getopt_long(argv.Count(), argv.pointers.data(), tables.shortOptions.c_str(),
                        tables.longOptions.data(), nullptr);
        if (code == -1) {
            break;
        }
        if (code == OPERAND) {
            operands.emplace_back(optarg);
            continue;
        }
        const OptionSpec* entry = code == '?' || code == ':' ? nullptr : FindByCode(options, code);
        if (entry == nullptr) {
            error = RefusedOption(options, argument != nullptr ? argument : "", optopt);
            return false;
        }
        const char* value = entry->takesValue ? optarg : nullptr;
        std::string why;
        if (!sink(entry->id, value, why)) {
            error = "invalid value '" + std::string(value != nullptr ? value : "") + "' for " +
                    Spelling(*entry, argument) + (why.empty() ? "" : ": " + why);
            return false;
        }
    }
    for (int i = optind; i < argv.Count(); ++i) {
        operands.emplace_back(argv.pointers[static_cast<std::size_t>(i)]);
    }
    return true;
}

bool ParseOptionsOnly(const std::vector<std::string>& arguments,
                      std::span<const OptionSpec> options, const OptionSink& sink,
                      std::string& error) {
    std::vector<std::string> operands;
    if (!ParseCommandLine(arguments, options, sink, operands, error)) {
        return false;
    }
    if (!operands.empty()) {
        error = "unexpected argument '" + operands.front() + "'";
        return false;
    }
    return true;
}

} // namespace orvdsc
