/*
 * Builds the scanner's stderr text from source statuses, counters and the engine's diagnosis, each
 * whole line starting with PREFIX and ending in a newline. RoundQueriesText returns a fragment for
 * the caller to embed. InterfaceSummary joins one line per interface with a closing totals line.
 * RefusalLine yields an empty string when nothing was refused, so the caller can print it without
 * a check.
 */
#include "tools/scan/ScanReport.h"

#include "discovery/engine/SocketUtil.h"
#include "discovery/sources/SourceStatusText.h"

namespace orvdsc {

namespace {

const char PREFIX[] = "orvdsc-scan: ";

// The cast makes std::to_string pick its unsigned long long overload, whatever type uint64_t
// aliases.
std::string Number(uint64_t value) {
    return std::to_string(static_cast<unsigned long long>(value));
}

} // namespace

std::string SourceStatusLine(const SourceStatus& status) {
    return PREFIX + std::string(ServiceSourceName(status.source)) + ": " + SourceStateText(status) +
           "\n";
}

std::string SourceSummaryLine(const SourceStatus& status, const SourceCounters& c) {
    std::string line = PREFIX + std::string(ServiceSourceName(status.source)) + ": " +
                       SourceStateText(status) + "; " + Number(c.announced) + " announced, " +
                       Number(c.added) + " added, " + Number(c.changed) + " changed, " +
                       Number(c.removed) + " removed";
    std::string dropped;
    // Entries after the first are joined with ", ", so two drops give "1 X, 2 Y". The "; dropped:"
    // part appears only when SourceDrops yields at least one entry.
    for (const SourceDrop& drop : SourceDrops(c)) {
        dropped += (dropped.empty() ? "" : ", ") + Number(drop.count) + " " + drop.what;
    }
    return line + (dropped.empty() ? "" : "; dropped: " + dropped) + "\n";
}

std::string RoundQueriesText(const QueryRound& round) {
    std::string text = round.early ? "early, queries out of " : "queries out of ";
    // The singular is used only for exactly one: 0 gives "0 interfaces".
    text += Number(round.interfaces) + (round.interfaces == 1 ? " interface" : " interfaces");
    if (round.failedSends > 0) {
        text += ", " + Number(round.failedSends) +
                (round.failedSends == 1 ? " send failed" : " sends failed");
    }
    return text;
}

namespace {

// "lo 127.0.0.1", "eth0 (gone)", "no interface" for what the system did not place.
std::string InterfaceTitle(const InterfaceDiagnosis& entry) {
    // Index 0 is the entry for no interface, so the name, address and state are not shown.
    if (entry.index == 0) {
        return "no interface";
    }
    std::string title = entry.name;
    if (entry.address != 0) {
        // 16 bytes hold the longest dotted quad (15 characters) plus its terminator.
        char dotted[16];
        FormatDottedQuad(entry.address, dotted);
        title += std::string(" ") + dotted;
    }
    const std::string state = InterfaceStateText(entry);
    if (!state.empty()) {
        title += " (" + state + ")";
    }
    return title;
}

std::string FiguresText(const InterfaceFigures& figures) {
    std::string text = Number(figures.queriesSent) + " queries, " +
                       Number(figures.DatagramsReceived()) + " datagrams, " +
                       Number(figures.AnswersAccepted()) + " accepted";
    std::string rejected;
    for (std::size_t i = 0; i < ANSWER_FATE_COUNT; ++i) {
        const auto fate = static_cast<AnswerFate>(i);
        // Every fate except ACCEPTED counts as a rejection, and zero counts are left out, so the
        // list names only the reasons that occurred.
        if (fate != AnswerFate::ACCEPTED && figures.Count(fate) > 0) {
            rejected += (rejected.empty() ? "" : ", ") + Number(figures.Count(fate)) + " " +
                        AnswerFateText(fate);
        }
    }
    if (!rejected.empty()) {
        // The total comes from DatagramsRejected, not from summing the listed counts.
        text += ", " + Number(figures.DatagramsRejected()) + " rejected: " + rejected;
    }
    return text;
}

} // namespace

std::string InterfaceSummary(const DiscoveryDiagnosis& diagnosis) {
    std::string lines;
    for (const InterfaceDiagnosis& entry : diagnosis.interfaces) {
        const InterfaceFigures& figures = entry.figures;
        // The no-interface entry is shown only when it sent or received something; every named
        // interface is listed, even with all zeros.
        if (entry.index == 0 && figures.queriesSent == 0 && figures.DatagramsReceived() == 0) {
            continue;
        }
        lines += PREFIX + InterfaceTitle(entry) + ": " + FiguresText(figures) + "\n";
    }
    lines += PREFIX + Number(diagnosis.queryRounds) + " query rounds (" +
             Number(diagnosis.earlyRounds) + " early), " + Number(diagnosis.receiveOverflow) +
             " datagrams dropped at the full receive buffer of " +
             Number(diagnosis.receiveBufferBytes) + " bytes\n";
    return lines;
}

std::string RefusalLine(uint64_t overTotal, uint64_t overAddress) {
    if (overTotal == 0 && overAddress == 0) {
        return "";
    }
    return PREFIX + std::string("answers of new devices dropped: ") + Number(overTotal) +
           " at --max-endpoints, " + Number(overAddress) + " at --max-per-address\n";
}

} // namespace orvdsc
