#pragma once

#include "tools/tmplc/CompileError.h"
#include "tools/tmplc/TemplateToken.h"

#include <string_view>
#include <vector>

namespace orvdsc::tmplc {

// Splits a template source into literal text and tags. Everything outside "{{" ... "}}" is
// literal, byte for byte; the only bytes ever dropped are those of the tags themselves and the
// one line feed behind a tag that ends in "~}}". Names and arguments are cut out here but checked
// by TagSyntax; the nesting of blocks is checked by the parser.
class TemplateLexer {
  public:
    explicit TemplateLexer(std::string_view source) : source_(source) {}

    // Appends the tokens of the whole source to tokens and returns true, or fills error with the
    // first problem and returns false. Adjacent literal pieces (text, quoted text, text behind a
    // comment) are merged into one Text token; empty text makes no token.
    [[nodiscard]] bool Tokenize(std::vector<TemplateToken>& tokens, CompileError& error);

  private:
    [[nodiscard]] bool LexTag(size_t start, std::vector<TemplateToken>& tokens,
                              CompileError& error);
    [[nodiscard]] bool LexComment(size_t start, size_t bodyStart, CompileError& error);
    [[nodiscard]] bool LexQuoted(size_t start, size_t quoteStart,
                                 std::vector<TemplateToken>& tokens, CompileError& error);
    [[nodiscard]] bool LexWords(size_t start, size_t contentStart, size_t contentEnd,
                                std::vector<TemplateToken>& tokens, CompileError& error);
    void AppendText(size_t offset, std::string_view text, std::vector<TemplateToken>& tokens);
    // Steps behind "}}" at close and, for a trimming tag, over one LF or CR LF behind it.
    size_t AfterClose(size_t close, bool trims) const;

    std::string_view source_;
    size_t pos_ = 0;
};

} // namespace orvdsc::tmplc
