#pragma once

#include <string>

namespace orvdsc {

// A plain UTF-8 text as a Rich Text Format document (RTF version 1, ANSI code page 1252), as a
// rich edit control shows it. Paragraphs are separated by blank lines; the lines of one
// paragraph are joined by spaces, so that the control wraps them to its own width. The first
// paragraph is the title, in bold. Characters outside code page 1252 are written as Unicode
// escapes with "?" for readers that do not know them.
std::string RtfDocument(const std::string& text);

} // namespace orvdsc
