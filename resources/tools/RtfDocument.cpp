/*
 * Converts plain UTF-8 text into an RTF document: RtfDocument groups lines into paragraphs, then
 * AppendEscaped writes each paragraph's code points as RTF, using a code page 1252 byte escape
 * where one exists and a Unicode escape otherwise.
 */
#include "RtfDocument.h"

#include "CodePoints.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <vector>

namespace orvdsc {
namespace {

// The code points of bytes 0x80 to 0x9F in code page 1252; 0 where the byte is unassigned.
const uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of `codePoint` in code page 1252, or -1.
int Cp1252Byte(uint32_t codePoint) {
    // ASCII and U+00A0 to U+00FF share their values with the code page's bytes; only 0x80 to 0x9F
    // need the table, whose zero entries never match.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<int>(codePoint);
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == codePoint) {
            return 0x80 + i;
        }
    }
    return -1;
}

void AppendEscaped(std::string& out, const std::string& text) {
    char escape[16];
    for (uint32_t c : CodePoints(text)) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (int byte = Cp1252Byte(c); byte >= 0x80) {
            std::snprintf(escape, sizeof escape, "\\'%02x", byte);
            out += escape;
        } else if (c >= 0x80) {
            // \uN takes a signed 16-bit number; beyond the first plane, a surrogate pair.
            for (uint16_t unit : Utf16Units({c})) {
                std::snprintf(escape, sizeof escape, "\\u%d?",
                              static_cast<int>(static_cast<int16_t>(unit)));
                out += escape;
            }
        }
        // Other control characters are left out.
    }
}

} // namespace

std::string RtfDocument(const std::string& text) {
    std::vector<std::string> paragraphs;
    std::istringstream lines(text);
    std::string line, paragraph;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A line of only spaces or tabs closes the paragraph; runs of blank lines give no empty
        // paragraphs.
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (!paragraph.empty()) {
                paragraphs.push_back(paragraph);
            }
            paragraph.clear();
        } else {
            paragraph += (paragraph.empty() ? "" : " ") + line;
        }
    }
    if (!paragraph.empty()) {
        paragraphs.push_back(paragraph);
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033"
                      "{\\fonttbl{\\f0\\fswiss\\fcharset0 MS Shell Dlg;}}\r\n"
                      "\\viewkind4\\uc1\\pard\\f0\\fs16\r\n";
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i == 0) {
            out += "{\\b\\fs20 ";
            AppendEscaped(out, paragraphs[i]);
            out += "}";
        } else {
            AppendEscaped(out, paragraphs[i]);
        }
        // Paragraphs are separated by an empty paragraph; the last one ends with a single \par.
        out += i + 1 < paragraphs.size() ? "\\par\\par\r\n" : "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

} // namespace orvdsc
