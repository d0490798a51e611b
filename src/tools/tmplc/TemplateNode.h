#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvdsc::tmplc {

// One record-to-be of a parsed template. Text nodes are never empty and never stand next to
// each other, so each node becomes exactly one record.
struct TemplateNode {
    enum class Kind {
        Text,         // literal bytes
        Substitution, // a tag written in place
        Loop,         // a tag whose body runs once per item
        If,           // a tag whose test picks the body or, with an else, the else-part
    };

    Kind kind = Kind::Text;
    size_t offset = 0;    // where the node begins in the source
    std::string text;     // Text only
    std::string name;     // tag name, "^" prefixes included
    bool hasArgs = false; // an argument block is written
    std::string args;     // argument text (a query string)
    bool hasElse = false; // If only: written with "#else", so it takes the form with alternative
    std::vector<TemplateNode> body;     // loop body or then-part
    std::vector<TemplateNode> elsePart; // If with else only
};

} // namespace orvdsc::tmplc
