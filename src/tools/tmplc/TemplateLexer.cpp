#include "tools/tmplc/TemplateLexer.h"

#include "tools/tmplc/ByteEscape.h"
#include "tools/tmplc/QuotedText.h"

#include <string>
#include <utility>

namespace orvdsc::tmplc {

namespace {

// The blanks that separate the words of a tag.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

struct Word {
    size_t offset;
    std::string_view text;
};

// A NUL byte in the text would end the rendered HTML early for every caller that treats the
// output as a C string, so it is refused instead of copied.
[[nodiscard]] bool CheckNoNul(size_t offset, std::string_view text, CompileError& error) {
    size_t nul = text.find('\0');
    if (nul == std::string_view::npos) {
        return true;
    }
    error = {offset + nul, "a NUL byte cannot be part of the text"};
    return false;
}

// What the first word of a tag allows behind it: how many words in all, which of them is the
// tag name, and whether the name must be there.
struct TagShape {
    size_t maxWords = 2; // a name and its arguments
    size_t nameIndex = 0;
    bool nameRequired = true;
};

// Cuts the content of a tag (from behind "{{" to "}}") into words separated by blanks. A '~'
// at the end is the trim mark, not part of a word; returns whether it was there.
bool SplitWords(std::string_view source, size_t contentStart, size_t contentEnd,
                std::vector<Word>& words) {
    size_t end = contentEnd;
    while (end > contentStart && IsBlank(source[end - 1])) {
        --end;
    }
    bool trims = end > contentStart && source[end - 1] == '~';
    if (trims) {
        --end;
        while (end > contentStart && IsBlank(source[end - 1])) {
            --end;
        }
    }
    for (size_t i = contentStart; i < end;) {
        if (IsBlank(source[i])) {
            ++i;
            continue;
        }
        size_t wordStart = i;
        while (i < end && !IsBlank(source[i])) {
            ++i;
        }
        words.push_back({wordStart, source.substr(wordStart, i - wordStart)});
    }
    return trims;
}

// The kind of token and the shape of the tag that its first word names; fills error and returns
// false for an unknown block tag or block end.
[[nodiscard]] bool ReadShape(const Word& first, TemplateToken::Kind& kind, TagShape& shape,
                             CompileError& error) {
    std::string_view word = first.text;
    if (word == "#if" || word == "#loop") {
        kind = word == "#if" ? TemplateToken::Kind::IfOpen : TemplateToken::Kind::LoopOpen;
        shape.maxWords = 3;
        shape.nameIndex = 1;
    } else if (word == "#else") {
        kind = TemplateToken::Kind::Else;
        shape.maxWords = 1;
        shape.nameRequired = false;
    } else if (word == "/if" || word == "/loop") {
        kind = word == "/if" ? TemplateToken::Kind::IfClose : TemplateToken::Kind::LoopClose;
        shape.maxWords = 2;
        shape.nameIndex = 1;
        shape.nameRequired = false;
    } else if (word[0] == '#') {
        error = {first.offset, "unknown block tag " + QuoteForMessage(word) +
                                   "; block tags are #if, #else and #loop"};
        return false;
    } else if (word[0] == '/') {
        error = {first.offset,
                 "unknown block end " + QuoteForMessage(word) + "; block ends are /if and /loop"};
        return false;
    } else {
        kind = TemplateToken::Kind::Substitution;
    }
    return true;
}

// The message for a word behind the last one that a tag of `kind` takes.
std::string ExtraWordMessage(std::string_view extra, size_t maxWords, TemplateToken::Kind kind) {
    std::string message = "unexpected " + QuoteForMessage(extra);
    if (maxWords == 1) {
        message += "; '#else' takes no name or arguments";
    } else if (kind == TemplateToken::Kind::IfClose || kind == TemplateToken::Kind::LoopClose) {
        message += "; a block end takes at most the tag name it closes";
    } else {
        message += "; join arguments with '&' and write a space in a value as '+' or '%20'";
    }
    return message;
}

} // namespace

bool TemplateLexer::Tokenize(std::vector<TemplateToken>& tokens, CompileError& error) {
    pos_ = 0;
    while (pos_ < source_.size()) {
        size_t open = source_.find("{{", pos_);
        std::string_view text = source_.substr(
            pos_, open == std::string_view::npos ? std::string_view::npos : open - pos_);
        if (!CheckNoNul(pos_, text, error)) {
            return false;
        }
        AppendText(pos_, text, tokens);
        if (open == std::string_view::npos) {
            break;
        }
        if (!LexTag(open, tokens, error)) {
            return false;
        }
    }
    return true;
}

bool TemplateLexer::LexTag(size_t start, std::vector<TemplateToken>& tokens, CompileError& error) {
    size_t q = start + 2;
    while (q < source_.size() && IsBlank(source_[q])) {
        ++q;
    }
    if (q < source_.size() && source_[q] == '!') {
        return LexComment(start, q + 1, error);
    }
    if (q < source_.size() && source_[q] == '"') {
        return LexQuoted(start, q, tokens, error);
    }
    // Tags stay on one line, so a forgotten "}}" is reported where the tag begins instead of
    // swallowing the text up to some later tag.
    for (size_t i = q; i + 1 < source_.size() && source_[i] != '\n'; ++i) {
        if (source_[i] == '}' && source_[i + 1] == '}') {
            return LexWords(start, q, i, tokens, error);
        }
    }
    error = {start, "unterminated tag: no '}}' on the same line as its '{{'"};
    return false;
}

bool TemplateLexer::LexComment(size_t start, size_t bodyStart, CompileError& error) {
    size_t close = source_.find("}}", bodyStart);
    if (close == std::string_view::npos) {
        error = {start, "unterminated comment: '{{!' without a closing '}}'"};
        return false;
    }
    size_t last = close;
    while (last > bodyStart && IsBlank(source_[last - 1])) {
        --last;
    }
    bool trims = last > bodyStart && source_[last - 1] == '~';
    pos_ = AfterClose(close, trims);
    return true;
}

bool TemplateLexer::LexQuoted(size_t start, size_t quoteStart, std::vector<TemplateToken>& tokens,
                              CompileError& error) {
    std::string text;
    size_t i = 0;
    if (!DecodeQuotedText(source_, start, quoteStart, text, i, error)) {
        return false;
    }
    while (i < source_.size() && IsBlank(source_[i])) {
        ++i;
    }
    bool trims = i < source_.size() && source_[i] == '~';
    if (trims) {
        ++i;
        while (i < source_.size() && IsBlank(source_[i])) {
            ++i;
        }
    }
    if (source_.substr(i, 2) != "}}") {
        error = {i, "expected '}}' after the quoted text"};
        return false;
    }
    AppendText(start, text, tokens);
    pos_ = AfterClose(i, trims);
    return true;
}

bool TemplateLexer::LexWords(size_t start, size_t contentStart, size_t contentEnd,
                             std::vector<TemplateToken>& tokens, CompileError& error) {
    std::vector<Word> words;
    bool trims = SplitWords(source_, contentStart, contentEnd, words);
    if (words.empty()) {
        error = {start, "empty tag: '{{' and '}}' with nothing between them"};
        return false;
    }
    TemplateToken token;
    token.offset = start;
    TagShape shape;
    if (!ReadShape(words[0], token.kind, shape, error)) {
        return false;
    }
    if (words.size() > shape.maxWords) {
        const Word& extra = words[shape.maxWords];
        error = {extra.offset, ExtraWordMessage(extra.text, shape.maxWords, token.kind)};
        return false;
    }
    size_t nameIndex = shape.nameIndex;
    if (shape.nameRequired && words.size() <= nameIndex) {
        error = {start, QuoteForMessage(words[0].text) + " needs a tag name"};
        return false;
    }
    if (shape.maxWords > 1 && words.size() > nameIndex) {
        token.name = std::string(words[nameIndex].text);
        token.nameOffset = words[nameIndex].offset;
    }
    if (shape.maxWords > nameIndex + 1 && words.size() > nameIndex + 1) {
        token.hasArgs = true;
        token.args = std::string(words[nameIndex + 1].text);
        token.argsOffset = words[nameIndex + 1].offset;
    }
    tokens.push_back(std::move(token));
    pos_ = AfterClose(contentEnd, trims);
    return true;
}

void TemplateLexer::AppendText(size_t offset, std::string_view text,
                               std::vector<TemplateToken>& tokens) {
    if (text.empty()) {
        return;
    }
    if (!tokens.empty() && tokens.back().kind == TemplateToken::Kind::Text) {
        tokens.back().text += text;
        return;
    }
    TemplateToken token;
    token.kind = TemplateToken::Kind::Text;
    token.offset = offset;
    token.text = std::string(text);
    tokens.push_back(std::move(token));
}

size_t TemplateLexer::AfterClose(size_t close, bool trims) const {
    size_t p = close + 2;
    if (!trims) {
        return p;
    }
    if (p < source_.size() && source_[p] == '\n') {
        return p + 1;
    }
    if (p + 1 < source_.size() && source_[p] == '\r' && source_[p + 1] == '\n') {
        return p + 2;
    }
    return p;
}

} // namespace orvdsc::tmplc
