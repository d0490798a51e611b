#pragma once

#include <cstddef>
#include <string>

namespace orvdsc::tmplc {

// One piece of a template source as the lexer sees it: a run of literal bytes, or one "{{...}}"
// tag. Comments produce no token and quoted text becomes a Text token, so the parser only deals
// with literal bytes and the tags that make records or blocks.
struct TemplateToken {
    enum class Kind {
        Text,         // literal bytes (text)
        Substitution, // {{name args}}
        LoopOpen,     // {{#loop name args}}
        IfOpen,       // {{#if name args}}
        Else,         // {{#else}}
        LoopClose,    // {{/loop}} or {{/loop name}}
        IfClose,      // {{/if}} or {{/if name}}
    };

    Kind kind = Kind::Text;
    size_t offset = 0;     // where the text or the tag's "{{" begins in the source
    std::string text;      // Text: the bytes to emit
    std::string name;      // the tag name, "^" prefixes included; empty on a close without name
    size_t nameOffset = 0; // where the name begins
    bool hasArgs = false;  // an argument text was written
    std::string args;      // the argument text as written (a query string)
    size_t argsOffset = 0; // where the argument text begins
};

} // namespace orvdsc::tmplc
