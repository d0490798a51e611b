#pragma once

#include <cstdint>

namespace orvdsc {

class ByteSink;
class TagHandler;
class TemplateStream;
struct TemplateRun;

// Blocks (loop and conditional bodies) nest at most this deep; deeper data is treated as
// malformed so that a hostile template cannot exhaust the stack.
constexpr uint32_t OP_MAX_NESTING = 256;

// One entry of a run's scope chain, owned by whoever pushed it (normally a local).
struct ScopeNode {
    TagHandler* handler = nullptr;
    TemplateRun* run = nullptr;
    ScopeNode* next = nullptr; // the next outer scope, NULL for the outermost
};

// One evaluation: the template being read, the sink receiving the output and the innermost
// scope (NULL while the chain is empty). The stream and the sink are not owned.
struct TemplateRun {
    TemplateStream* stream = nullptr;
    ByteSink* sink = nullptr;
    ScopeNode* top = nullptr;
    uint32_t depth = 0; // blocks being evaluated, outermost included
};

// Makes `handler` the innermost scope of `run`; the handler pushed last is asked first.
void PushScope(ScopeNode& node, TemplateRun& run, TagHandler& handler);

// Removes `node`, which must be the innermost scope, from its run.
void PopScope(ScopeNode& node);

// Pushes a scope for its lifetime, so that scopes are popped in reverse order on every path.
class PushedScope {
  public:
    PushedScope(TemplateRun& run, TagHandler& handler) { PushScope(node, run, handler); }
    ~PushedScope() { PopScope(node); }
    PushedScope(const PushedScope&) = delete;
    PushedScope& operator=(const PushedScope&) = delete;

  private:
    ScopeNode node;
};

// Evaluates the template from the stream's position into `sink` with the scopes already pushed
// on `run`. Returns ST_OK when the top-level block ended (end marker or end of data), else the
// first non-zero result unchanged: ST_MALFORMED for malformed data, ST_BAD_ARG for lengths
// running past the end, TAG_UNKNOWN / TAG_BAD_SCOPE for names no scope answers, or a handler's
// error. Output up to a failure stays in the sink; callers discard it.
[[nodiscard]] int RunTemplate(TemplateRun& run, TemplateStream& stream, ByteSink& sink);

// Evaluates records from the stream's position up to the end of the current block and leaves
// the stream behind its end marker. Used by RunTemplate and by the bodies of loops and tests.
[[nodiscard]] int RunBlock(TemplateRun& run);

} // namespace orvdsc
