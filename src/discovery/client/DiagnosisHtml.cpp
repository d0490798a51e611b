/*
 * Turns a DiagnosisReport into the HTML of the not-found page's diagnosis and into plain hints.
 * DiagnosisHtml builds a heading, then the per-interface table and engine summary (or a line
 * saying the engine did not run), then a list of the other sources and a list of the hints from
 * DiagnosisHints, each list left out when it is empty. The small helpers each give one cell or
 * line as an HTML string; only text from the system or the network goes through Escaped, while
 * numbers and fixed words are inserted as they are.
 */
#include "discovery/client/DiagnosisHtml.h"

#include "discovery/client/Utf8Text.h"
#include "discovery/engine/SocketUtil.h"
#include "discovery/sources/SourceStatusText.h"
#include "template/ValueFilters.h"
#include "text/Memory.h"

namespace orvdsc {

namespace {

// Widened to unsigned long long so that one std::to_string overload takes every 64-bit count.
std::string Number(uint64_t value) {
    return std::to_string(static_cast<unsigned long long>(value));
}

// Text from the system or the network as HTML text: valid UTF-8, markup characters as
// entities. Nothing when memory runs out.
std::string Escaped(const std::string& text) {
    const std::string valid = ValidUtf8(text);
    CString escaped(HtmlEscape(valid.c_str()));
    // A NULL escape result (memory ran out) becomes the empty string, so the cell stays but is
    // blank.
    return escaped ? std::string(escaped.get()) : std::string();
}

std::string Cell(const std::string& html) {
    return "<td>" + html + "</td>";
}

std::string InterfaceName(const InterfaceDiagnosis& entry) {
    // Index 0 is the entry for what the system placed on no interface, so it gets a fixed label
    // instead of a name.
    if (entry.index == 0) {
        return "(chosen by the system)";
    }
    std::string name = Escaped(entry.name);
    const std::string state = InterfaceStateText(entry);
    if (!state.empty()) {
        name += " (" + state + ")";
    }
    return name;
}

std::string Address(const InterfaceDiagnosis& entry) {
    if (entry.address == 0) {
        return "-";
    }
    char dotted[16];
    FormatDottedQuad(entry.address, dotted);
    return dotted;
}

std::string Rejections(const InterfaceFigures& figures) {
    std::string text;
    // Every fate but ACCEPTED with a nonzero count is listed in enum order and joined by commas,
    // e.g. "2 x, 1 y" for counts 2 and 1; no rejection at all gives "none".
    for (std::size_t i = 0; i < ANSWER_FATE_COUNT; ++i) {
        const auto fate = static_cast<AnswerFate>(i);
        if (fate != AnswerFate::ACCEPTED && figures.Count(fate) > 0) {
            text += (text.empty() ? "" : ", ") + Number(figures.Count(fate)) + " " +
                    AnswerFateText(fate);
        }
    }
    return text.empty() ? "none" : text;
}

std::string InterfaceTable(const DiscoveryDiagnosis& engine) {
    std::string rows;
    for (const InterfaceDiagnosis& entry : engine.interfaces) {
        const InterfaceFigures& figures = entry.figures;
        // What the system placed on no interface is shown only when there is some.
        if (entry.index == 0 && figures.queriesSent == 0 && figures.DatagramsReceived() == 0) {
            continue;
        }
        rows += "<tr>" + Cell(InterfaceName(entry)) + Cell(Address(entry)) +
                Cell(Number(figures.queriesSent)) + Cell(Number(figures.DatagramsReceived())) +
                Cell(Number(figures.AnswersAccepted())) + Cell(Rejections(figures)) + "</tr>\n";
    }
    // Empty rows also cover a table whose only entry was the skipped index-0 one.
    if (rows.empty()) {
        return "<p>No network interface was found.</p>\n";
    }
    return "<table class=\"orvdsc-interfaces\">\n"
           "<tr><th>Interface</th><th>Address</th><th>Queries sent</th>"
           "<th>Datagrams heard</th><th>Accepted</th><th>Rejected</th></tr>\n" +
           rows + "</table>\n";
}

std::string EngineSummary(const DiscoveryDiagnosis& engine) {
    // Each count takes the singular only at exactly 1: 1 round gives "1 query round, ", 0 gives "0
    // query rounds, ".
    return "<p>" + Number(engine.queryRounds) +
           (engine.queryRounds == 1 ? " query round, " : " query rounds, ") +
           Number(engine.receiveOverflow) +
           (engine.receiveOverflow == 1 ? " datagram" : " datagrams") +
           " lost at the full receive buffer.</p>\n";
}

std::string SourceLine(const SourceDiagnosis& source) {
    // The source title is inserted unescaped and the status text escaped; counters appear only for
    // sources that keep them, and the drop list only when SourceDrops yields something.
    std::string line = std::string(ServiceSourceTitle(source.status.source)) + ": " +
                       Escaped(SourceStateText(source.status));
    if (source.counters) {
        line += "; " + Number(source.counters->announced) + " announced";
        std::string dropped;
        for (const SourceDrop& drop : SourceDrops(*source.counters)) {
            dropped += (dropped.empty() ? "" : ", ") + Number(drop.count) + " " + drop.what;
        }
        if (!dropped.empty()) {
            line += "; dropped: " + dropped;
        }
    }
    return "<li>" + line + "</li>\n";
}

std::string List(const char* className, const std::string& items) {
    return "<ul class=\"" + std::string(className) + "\">\n" + items + "</ul>\n";
}

} // namespace

std::vector<std::string> DiagnosisHints(const DiagnosisReport& report) {
    std::vector<std::string> hints;
    // Without engine figures there is nothing to reason from, so no hint at all, even when other
    // sources report.
    if (!report.engine) {
        return hints;
    }
    const DiscoveryDiagnosis& engine = *report.engine;
    const InterfaceFigures total = engine.Total();
    // A known port of 1175 reads "UDP port 1175"; 0 falls back to a general phrase.
    const std::string port = report.responsePort != 0 ? "UDP port " + Number(report.responsePort)
                                                      : std::string("the UDP port of the answers");
    if (total.queriesSent == 0) {
        hints.emplace_back("no query was sent: no network interface was up");
    } else if (total.DatagramsReceived() == 0 && engine.receiveOverflow == 0) {
        hints.push_back("nothing was heard at all: a firewall may drop " + port);
    }
    auto count = [&total](AnswerFate fate) { return total.Count(fate); };
    if (count(AnswerFate::WRONG_VERSION) > 0) {
        hints.emplace_back("answers were rejected: device speaks another version");
    }
    if (count(AnswerFate::NO_PORT) > 0) {
        hints.emplace_back("answers were rejected: device names no port, or more than one");
    }
    if (count(AnswerFate::CLASS_FILTERED) > 0) {
        hints.emplace_back(
            "answers were rejected: device is of a class that this program does not look for");
    }
    // Both caps share one hint.
    if (count(AnswerFate::OVER_TOTAL_CAP) + count(AnswerFate::OVER_ADDRESS_CAP) > 0) {
        hints.emplace_back("answers were rejected: too many devices answered");
    }
    if (count(AnswerFate::OUTSIDE_INTERFACES) > 0) {
        hints.emplace_back("answers came in on an interface that the search leaves out");
    }
    if (count(AnswerFate::NOT_AN_ANSWER) > 0) {
        hints.push_back("datagrams that are no answers were heard: another program may send to " +
                        port);
    }
    if (engine.receiveOverflow > 0) {
        hints.emplace_back("datagrams were lost: the receive buffer was full");
    }
    // The report is shown below the not-found page, so accepted answers there mean none of them
    // reached the page.
    if (total.AnswersAccepted() > 0) {
        hints.emplace_back(
            "answers were accepted, but no device was shown: its address may use a scheme that "
            "this program does not open");
    }
    return hints;
}

std::string DiagnosisHtml(const DiagnosisReport& report) {
    std::string html = "<hr>\n<h3>What the search saw</h3>\n";
    if (report.engine) {
        html += InterfaceTable(*report.engine) + EngineSummary(*report.engine);
    } else {
        html += "<p>The search for devices of our own protocol did not run.</p>\n";
    }
    std::string sources;
    for (const SourceDiagnosis& source : report.sources) {
        sources += SourceLine(source);
    }
    if (!sources.empty()) {
        html += List("orvdsc-sources", sources);
    }
    std::string hints;
    for (const std::string& hint : DiagnosisHints(report)) {
        hints += "<li>" + hint + "</li>\n";
    }
    if (!hints.empty()) {
        html += List("orvdsc-hints", hints);
    }
    return html;
}

} // namespace orvdsc
