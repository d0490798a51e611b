#pragma once

// Helpers for endpoint presentation tests: attribute lists from query strings, small compiled
// templates made record by record, and the expected HTML of the shipping template.

#include "ClientFakes.h"
#include "discovery/engine/SocketUtil.h"
#include "template/TemplateFormat.h"
#include "text/AttrList.h"

#include <optional>
#include <string>
#include <vector>

namespace orvdsc::test {

inline AttrList Attributes(const std::string& query) {
    std::vector<char> text(query.begin(), query.end());
    text.push_back('\0');
    return ParseQueryString(text.data());
}

// 192.168.1.20 in network byte order.
inline uint32_t DeviceAddress() {
    return AddressFromOctets(192, 168, 1, 20);
}

inline std::string Record(uint8_t op, const std::string& payload) {
    std::string record(1, static_cast<char>(op));
    record += static_cast<char>(payload.size() & 0xFF);
    record += static_cast<char>(payload.size() >> 8);
    return record + payload;
}

inline std::string TagHeader(const std::string& name, const std::string& args) {
    std::string header(1, static_cast<char>(name.size() | (args.empty() ? 0 : TAG_HAS_ARGS)));
    header += name;
    if (!args.empty()) {
        header += static_cast<char>(args.size() & 0xFF);
        header += static_cast<char>(args.size() >> 8);
        header += args;
    }
    return header;
}

inline std::string Text(const std::string& text) {
    return Record(OP_TEXT, text);
}
inline std::string Substitution(const std::string& name, const std::string& args = "") {
    return Record(OP_TAG, TagHeader(name, args));
}
inline std::string If(const std::string& name, const std::string& args, const std::string& body) {
    return Record(OP_IF, TagHeader(name, args) + body + std::string(1, '\0'));
}

// What the shipping template writes for one endpoint; `descr` and `icon` as they appear in the
// page (already quoted where the template quotes).
inline std::string Fragment(const std::string& url, const std::string& urlText,
                            const std::optional<std::string>& descr,
                            const std::optional<std::string>& icon) {
    std::string html = "<table border=\"0\" width=\"100%\">\n <tr>\n  <td>\n   <h2><a "
                       "href=\"orvdsc:open," +
                       url + "\">" + urlText + "</a></h2>\n   <table class=\"epattrs\">\n";
    if (descr) {
        html += "\n    <tr>\n     <th>Description:</th>\n     <td>" + *descr + "</td>\n    </tr>\n";
    }
    html += "\n   </table>\n  </td>\n";
    if (icon) {
        html += "\n  <td align=\"right\" valign=\"top\"><img src=\"" + *icon + "\"></td>\n";
    }
    return html + "\n </tr>\n</table><hr>\n\n";
}

} // namespace orvdsc::test
