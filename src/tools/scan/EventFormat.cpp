/*
 * Turns scan rows into JSON lines or fixed-width table lines for the scanner's output. JsonString
 * escapes quotes, backslashes, control bytes and every byte that does not start a valid UTF-8
 * sequence, so whatever a device sends stays inside one valid JSON string. JsonMembers builds the
 * body shared by the event objects and the --list array. The table path pads each column with
 * Column and replaces control bytes through Readable, so one row stays on one line under
 * TableHeading.
 */
#include "tools/scan/EventFormat.h"

#include <cstdio>

#include "discovery/engine/SocketUtil.h"

namespace orvdsc {

namespace {

// The empty string after the switch covers a value outside the three enumerators.
const char* EventName(ScanEvent event) {
    switch (event) {
    case ScanEvent::ADDED:
        return "added";
    case ScanEvent::CHANGED:
        return "changed";
    case ScanEvent::REMOVED:
        return "removed";
    }
    return "";
}

// Length of the valid UTF-8 sequence at `text`, or 0 when it is not one.
std::size_t Utf8Length(const unsigned char* text) {
    unsigned char lead = text[0];
    // The lead byte decides the length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE2 >> 4 is 0xE, so 3.
    // Continuation bytes 0x80 to 0xBF and leads from 0xF8 up match no form and give 0.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // 0xC0 and 0xC1 can only begin overlong two-byte forms, and leads above 0xF4 would give values
    // beyond U+10FFFF.
    if (length == 0 || (length == 2 && lead < 0xC2) || (length == 4 && lead > 0xF4)) {
        return 0;
    }
    // The check stops at the first byte that is not 10xxxxxx, so a terminating NUL inside a
    // sequence gives 0 without reading past it.
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] >> 6) != 0x2) {
            return 0;
        }
    }
    // Overlong three- and four-byte forms, surrogates and values beyond U+10FFFF.
    if ((lead == 0xE0 && text[1] < 0xA0) || (lead == 0xED && text[1] >= 0xA0) ||
        (lead == 0xF0 && text[1] < 0x90) || (lead == 0xF4 && text[1] >= 0x90)) {
        return 0;
    }
    return length;
}

// 16 bytes hold the longest dotted quad, 15 characters, plus its terminator.
std::string Address(uint32_t address) {
    char dotted[16];
    FormatDottedQuad(address, dotted);
    return dotted;
}

} // namespace

std::string JsonString(const char* text) {
    std::string out = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        unsigned char c = *p;
        std::size_t length = Utf8Length(p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F || length == 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            length = 1;
        } else {
            // A valid multi-byte sequence is copied whole, so its continuation bytes are never
            // judged as leads.
            out.append(reinterpret_cast<const char*>(p), length);
        }
        p += length == 0 ? 1 : length;
    }
    return out + "\"";
}

namespace {

// The fields of a row as JSON members, without braces: "source":…,"attributes":[…].
std::string JsonMembers(const ScanRow& row) {
    // Attributes with a=1 then b=2 give "attributes":[["a","1"],["b","2"]]. The first pair has no
    // leading comma. The interface is always a string, "" when empty, while an empty URL becomes
    // null.
    std::string text = "\"source\":\"";
    text += ServiceSourceName(row.source);
    text += "\",\"address\":\"" + Address(row.address) + "\",\"port\":" + std::to_string(row.port);
    text += ",\"url\":";
    text += row.url.empty() ? "null" : JsonString(row.url.c_str());
    text += ",\"interface\":" + JsonString(row.interfaceName.c_str());
    text += ",\"attributes\":[";
    for (AttrNode* node = row.attributes.get(); node != nullptr; node = node->next) {
        text += node == row.attributes.get() ? "[" : ",[";
        text += JsonString(node->name) + "," + JsonString(node->value) + "]";
    }
    return text + "]";
}

// `text` with control bytes shown as '?', or "-" when it is empty.
std::string Readable(std::string text) {
    // Readable gives "-" for an empty text so that an empty column still shows a mark.
    if (text.empty()) {
        return "-";
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// `text` padded to `width`; a longer text is kept whole. A space follows either way.
std::string Column(const std::string& text, std::size_t width) {
    // "eth0" at width 10 becomes "eth0" with six spaces, plus the trailing space, 11 characters. A
    // 12-character name stays whole and pushes the later columns to the right.
    std::string column = text;
    if (column.size() < width) {
        column.append(width - column.size(), ' ');
    }
    return column + ' ';
}

std::string TableColumns(const ScanRow& row) {
    // The attributes are joined as name=value separated by spaces. An empty list adds nothing to
    // the line, not "-", because Readable is only called when there are pairs.
    std::string pairs;
    for (AttrNode* node = row.attributes.get(); node != nullptr; node = node->next) {
        if (!pairs.empty()) {
            pairs += ' ';
        }
        pairs += std::string(node->name) + "=" + node->value;
    }
    char port[8];
    // %5u right-aligns the port in 5 characters, and 8 bytes hold 65535 and the terminator.
    // Together with the two spaces that follow, it fills the 7 characters of " PORT  " in the
    // heading.
    std::snprintf(port, sizeof port, "%5u", static_cast<unsigned>(row.port));
    std::string line = Column(std::string(ServiceSourceName(row.source)), 6);
    line += Column(Address(row.address), 15);
    line += port;
    line += "  ";
    line += Column(Readable(row.interfaceName), 10);
    line += Column(Readable(row.url), 32);
    return line + (pairs.empty() ? "" : Readable(pairs)) + "\n";
}

} // namespace

std::string FormatJsonEvent(ScanEvent event, const ScanRow& row) {
    // The event member comes first, followed by the same members the --list array uses.
    return std::string("{\"event\":\"") + EventName(event) + "\"," + JsonMembers(row) + "}\n";
}

std::string FormatJsonList(const std::vector<const ScanRow*>& rows) {
    // An empty list is written as "[]" on one line rather than as brackets on separate lines.
    if (rows.empty()) {
        return "[]\n";
    }
    std::string text = "[\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Two rows give "[\n{…},\n{…}\n]\n": each object except the first starts on a new line
        // after a comma.
        text += (i == 0 ? "{" : ",\n{") + JsonMembers(*rows[i]) + "}";
    }
    return text + "\n]\n";
}

std::string TableHeading(bool withEvent) {
    // The EVENT column is 8 wide, the same width FormatTableEvent uses, so the headings line up
    // with event rows.
    std::string line = withEvent ? Column("EVENT", 8) : "";
    line += Column("SOURCE", 6) + Column("ADDRESS", 15) + " PORT  " + Column("INTERFACE", 10) +
            Column("URL", 32) + "ATTRIBUTES\n";
    return line;
}

std::string FormatTableEvent(ScanEvent event, const ScanRow& row) {
    return Column(EventName(event), 8) + TableColumns(row);
}

std::string FormatTableRow(const ScanRow& row) {
    return TableColumns(row);
}

} // namespace orvdsc
