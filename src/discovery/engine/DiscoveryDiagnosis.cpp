/*
 * Turns the engine's diagnosis counts into words and totals. A table indexed by the fate's value
 * gives each AnswerFate its key and its text, an interface entry's flags are read in a fixed order
 * to give its state, and the figures of interfaces are summed or looked up by name.
 */
#include "discovery/engine/DiscoveryDiagnosis.h"

namespace orvdsc {

namespace {

struct FateNames {
    const char* key;
    const char* text;
};

// Row i names the fate whose value is i, so the rows must follow the enum's order; OVER_TOTAL_CAP,
// for example, has value 5 and reads "over_total_cap".
constexpr FateNames fateNames[ANSWER_FATE_COUNT] = {
    {"accepted", "accepted"},
    {"not_an_answer", "not an answer"},
    {"wrong_version", "wrong version"},
    {"no_port", "no port"},
    {"class_filtered", "class filtered"},
    {"over_total_cap", "over the endpoint limit"},
    {"over_address_cap", "over the per-address limit"},
    {"not_created", "not taken by the application"},
    {"empty_or_overlong", "empty or overlong"},
    {"outside_interfaces", "on an interface left out"},
};

} // namespace

const char* AnswerFateKey(AnswerFate fate) {
    const auto index = static_cast<std::size_t>(fate);
    // A value outside the enum gives "" instead of reading past the table.
    return index < ANSWER_FATE_COUNT ? fateNames[index].key : "";
}

const char* AnswerFateText(AnswerFate fate) {
    const auto index = static_cast<std::size_t>(fate);
    return index < ANSWER_FATE_COUNT ? fateNames[index].text : "";
}

const char* InterfaceStateText(const InterfaceDiagnosis& entry) {
    // Index 0 is the catch-all entry, which has no state of its own.
    if (entry.index == 0) {
        return "";
    }
    // The checks run in this order, so an interface that is both left out and gone reads "left
    // out".
    if (!entry.included) {
        return "left out";
    }
    if (!entry.present) {
        return "gone";
    }
    return entry.queried ? "" : "not queried";
}

// Each datagram gets exactly one fate, so the sum over all fates is the number received.
uint64_t InterfaceFigures::DatagramsReceived() const {
    uint64_t sum = 0;
    for (uint64_t count : fates) {
        sum += count;
    }
    return sum;
}

void InterfaceFigures::Add(const InterfaceFigures& other) {
    queriesSent += other.queriesSent;
    for (std::size_t fate = 0; fate < ANSWER_FATE_COUNT; ++fate) {
        fates[fate] += other.fates[fate];
    }
}

InterfaceFigures DiscoveryDiagnosis::Total() const {
    InterfaceFigures total;
    for (const InterfaceDiagnosis& entry : interfaces) {
        total.Add(entry.figures);
    }
    return total;
}

const InterfaceDiagnosis* DiscoveryDiagnosis::Find(const std::string& name) const {
    for (const InterfaceDiagnosis& entry : interfaces) {
        // Index 0 is skipped, so an empty name never matches the catch-all entry; the first match
        // is returned.
        if (entry.index != 0 && entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace orvdsc
