#include "tools/scan/EventFormat.h"

#include <cstdio>

#include "discovery/engine/SocketUtil.h"

namespace orvdsc {

namespace {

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
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || (length == 2 && lead < 0xC2) || (length == 4 && lead > 0xF4)) {
        return 0;
    }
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
            out.append(reinterpret_cast<const char*>(p), length);
        }
        p += length == 0 ? 1 : length;
    }
    return out + "\"";
}

std::string FormatJsonEvent(ScanEvent event, uint32_t address, uint16_t port, const char* url,
                            AttrList attributes) {
    std::string line = "{\"event\":\"";
    line += EventName(event);
    line += "\",\"address\":\"" + Address(address) + "\",\"port\":" + std::to_string(port);
    line += ",\"url\":";
    line += url != nullptr ? JsonString(url) : "null";
    line += ",\"attributes\":[";
    for (AttrNode* node = attributes; node != nullptr; node = node->next) {
        line += node == attributes ? "[" : ",[";
        line += JsonString(node->name) + "," + JsonString(node->value) + "]";
    }
    return line + "]}\n";
}

std::string TableHeading() {
    char line[128];
    std::snprintf(line, sizeof line, "%-8s %-15s %5s  %-32s %s\n", "EVENT", "ADDRESS", "PORT",
                  "URL", "ATTRIBUTES");
    return line;
}

std::string FormatTableEvent(ScanEvent event, uint32_t address, uint16_t port, const char* url,
                             AttrList attributes) {
    std::string pairs;
    for (AttrNode* node = attributes; node != nullptr; node = node->next) {
        if (!pairs.empty()) {
            pairs += ' ';
        }
        pairs += std::string(node->name) + "=" + node->value;
    }
    for (char& c : pairs) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    std::string shownUrl = url != nullptr ? url : "-";
    for (char& c : shownUrl) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    char head[96];
    std::snprintf(head, sizeof head, "%-8s %-15s %5u  ", EventName(event), Address(address).c_str(),
                  static_cast<unsigned>(port));
    char urlColumn[40];
    std::snprintf(urlColumn, sizeof urlColumn, "%-32s ", shownUrl.c_str());
    std::string line = head;
    line += shownUrl.size() > 32 ? shownUrl + " " : std::string(urlColumn);
    return line + pairs + "\n";
}

} // namespace orvdsc
