/*
 * Chains the lexer, parser and encoder, each feeding the next, with the first failure stopping the
 * chain.
 */
#include "tools/tmplc/TemplateCompiler.h"

#include "tools/tmplc/RecordEncoder.h"
#include "tools/tmplc/TemplateLexer.h"
#include "tools/tmplc/TemplateParser.h"

#include <utility>

namespace orvdsc::tmplc {

bool CompileTemplate(std::string_view source, std::vector<uint8_t>& out, CompileError& error) {
    std::vector<TemplateToken> tokens;
    if (!TemplateLexer(source).Tokenize(tokens, error)) {
        return false;
    }
    std::vector<TemplateNode> nodes;
    if (!ParseTemplate(tokens, nodes, error)) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!EncodeTemplate(nodes, bytes, error)) {
        return false;
    }
    // Building into a local and moving it over only on success leaves out untouched on any
    // failure.
    out = std::move(bytes);
    return true;
}

} // namespace orvdsc::tmplc
