/*
 * Turns the flat token list into a tree by keeping a stack of blocks that are still open. Each
 * token goes to Parser::Take. Text and substitutions are appended to whichever list is current,
 * and an opener pushes a new block. An '#else' switches the top block to its else-part, and a
 * closer pops the top block and appends the finished node to the list that is current after the
 * pop. Finish must run after the last token to report a block left open. Errors go into the
 * caller's CompileError, some with a note pointing at a related earlier tag.
 */
#include "tools/tmplc/TemplateParser.h"

#include "tools/tmplc/ByteEscape.h"
#include "tools/tmplc/TagSyntax.h"

#include <string>
#include <utility>

namespace orvdsc::tmplc {

namespace {

using Kind = TemplateToken::Kind;

// A block whose end has not been seen yet.
struct OpenBlock {
    TemplateNode node;
    // Offset of the '#else' token, used only to point back at it when a second '#else' appears.
    size_t elseOffset = 0;
    // Set once '#else' is seen; from then on Target sends new nodes to elsePart instead of body.
    bool inElse = false;
};

const char* OpenerText(TemplateNode::Kind kind) {
    return kind == TemplateNode::Kind::Loop ? "'#loop'" : "'#if'";
}

// Checks the name, then the arguments only when the tag has an argument block; the first failure
// stops.
[[nodiscard]] bool CheckTag(const TemplateToken& token, CompileError& error) {
    if (!CheckTagName(token.name, token.nameOffset, error)) {
        return false;
    }
    return !token.hasArgs || CheckTagArgs(token.args, token.argsOffset, error);
}

// Copies only the tag fields; body, elsePart and hasElse start empty and are filled while the
// block is open.
TemplateNode TagNode(TemplateNode::Kind kind, const TemplateToken& token) {
    TemplateNode node;
    node.kind = kind;
    node.offset = token.offset;
    node.name = token.name;
    node.hasArgs = token.hasArgs;
    node.args = token.args;
    return node;
}

void SetError(CompileError& error, size_t offset, std::string message) {
    error = CompileError(offset, std::move(message));
}

// Adds a second location to an error that SetError has already set, so it must be called after
// SetError, which replaces the whole error.
void SetNote(CompileError& error, size_t offset, std::string note) {
    error.hasNote = true;
    error.noteOffset = offset;
    error.note = std::move(note);
}

class Parser {
  public:
    Parser(std::vector<TemplateNode>& root, CompileError& error) : root_(root), error_(error) {}

    [[nodiscard]] bool Take(const TemplateToken& token) {
        switch (token.kind) {
        case Kind::Text: {
            TemplateNode node;
            node.offset = token.offset;
            node.text = token.text;
            Target().push_back(std::move(node));
            return true;
        }
        case Kind::Substitution:
            if (!CheckTag(token, error_)) {
                return false;
            }
            Target().push_back(TagNode(TemplateNode::Kind::Substitution, token));
            return true;
        case Kind::LoopOpen:
        case Kind::IfOpen:
            return Open(token);
        case Kind::Else:
            return Else(token);
        case Kind::LoopClose:
        case Kind::IfClose:
            return Close(token);
        }
        return false;
    }

    [[nodiscard]] bool Finish() {
        if (stack_.empty()) {
            return true;
        }
        const TemplateNode& node = stack_.back().node;
        SetError(error_, node.offset,
                 std::string(OpenerText(node.kind)) + " block is never closed; it needs " +
                     (node.kind == TemplateNode::Kind::Loop ? "'{{/loop}}'" : "'{{/if}}'"));
        return false;
    }

  private:
    // Nodes go to the root list while no block is open, otherwise to the top block's body or,
    // after its '#else', its else-part.
    std::vector<TemplateNode>& Target() {
        if (stack_.empty()) {
            return root_;
        }
        OpenBlock& open = stack_.back();
        return open.inElse ? open.node.elsePart : open.node.body;
    }

    [[nodiscard]] bool Open(const TemplateToken& token) {
        if (!CheckTag(token, error_)) {
            return false;
        }
        // Checked before the push, so the stack holds at most TEMPLATE_NESTING_MAX blocks: with 64
        // open, a 65th opener fails.
        if (stack_.size() >= TEMPLATE_NESTING_MAX) {
            SetError(error_, token.offset,
                     "blocks nest deeper than " + std::to_string(TEMPLATE_NESTING_MAX) + " levels");
            return false;
        }
        OpenBlock open;
        open.node = TagNode(token.kind == Kind::LoopOpen ? TemplateNode::Kind::Loop
                                                         : TemplateNode::Kind::If,
                            token);
        stack_.push_back(std::move(open));
        return true;
    }

    [[nodiscard]] bool Else(const TemplateToken& token) {
        if (stack_.empty()) {
            SetError(error_, token.offset, "'#else' outside an '#if' block");
            return false;
        }
        OpenBlock& open = stack_.back();
        if (open.node.kind == TemplateNode::Kind::Loop) {
            SetError(error_, token.offset, "'#else' inside a '#loop' block; it belongs to '#if'");
            SetNote(error_, open.node.offset, "the '#loop' block opened here");
            return false;
        }
        if (open.inElse) {
            SetError(error_, token.offset, "second '#else' in one '#if' block");
            SetNote(error_, open.elseOffset, "the first '#else' is here");
            return false;
        }
        open.inElse = true;
        open.elseOffset = token.offset;
        open.node.hasElse = true;
        return true;
    }

    [[nodiscard]] bool Close(const TemplateToken& token) {
        bool closesLoop = token.kind == Kind::LoopClose;
        const char* closer = closesLoop ? "'/loop'" : "'/if'";
        if (stack_.empty()) {
            SetError(error_, token.offset,
                     std::string(closer) + " without an open " +
                         (closesLoop ? "'#loop'" : "'#if'"));
            return false;
        }
        const TemplateNode& node = stack_.back().node;
        // The closer's kind must match the top block; '/if' with an open '#loop' fails here even
        // when the names match.
        if (closesLoop != (node.kind == TemplateNode::Kind::Loop)) {
            SetError(error_, token.offset,
                     std::string(closer) + " cannot end the " + OpenerText(node.kind) + " block " +
                         QuoteForMessage(node.name) + " that is open here");
            SetNote(error_, node.offset, std::string(OpenerText(node.kind)) + " opened here");
            return false;
        }
        // A closer without a name matches any block of its kind; with a name, it must equal the
        // opener's name byte for byte, '^' prefixes included.
        if (!token.name.empty() && token.name != node.name) {
            SetError(error_, token.nameOffset,
                     std::string(closer) + " names " + QuoteForMessage(token.name) +
                         " but the open block is " + QuoteForMessage(node.name));
            SetNote(error_, node.offset, std::string(OpenerText(node.kind)) + " opened here");
            return false;
        }
        // Moved out before pop_back so the node survives, and appended after it so Target returns
        // the enclosing list rather than the closed block's own.
        TemplateNode done = std::move(stack_.back().node);
        stack_.pop_back();
        Target().push_back(std::move(done));
        return true;
    }

    std::vector<TemplateNode>& root_;
    CompileError& error_;
    std::vector<OpenBlock> stack_;
};

} // namespace

bool ParseTemplate(const std::vector<TemplateToken>& tokens, std::vector<TemplateNode>& nodes,
                   CompileError& error) {
    Parser parser(nodes, error);
    for (const TemplateToken& token : tokens) {
        if (!parser.Take(token)) {
            return false;
        }
    }
    return parser.Finish();
}

} // namespace orvdsc::tmplc
