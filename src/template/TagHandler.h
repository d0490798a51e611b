#pragma once

namespace orvdsc {

class Tag;

// One scope of a template evaluation. Each operation is asked for a tag whose name the
// evaluator resolves through the scope chain, innermost first; TAG_PASS sends the name on to the
// next outer scope. The defaults pass everything, so a handler overrides only what it answers.
class TagHandler {
  public:
    virtual ~TagHandler() = default;

    // A substitution: writes the value (normally with tag.WriteValue) and returns ST_OK, or
    // TAG_PASS, or an error status that ends the evaluation.
    [[nodiscard]] virtual int Substitute(Tag& tag);

    // A loop: calls tag.RunBody() once per item and returns ST_OK, or TAG_PASS, or an error
    // (the first non-zero result of RunBody, unchanged).
    [[nodiscard]] virtual int Loop(Tag& tag);

    // A conditional: TAG_TRUE, TAG_FALSE (see BoolResult), TAG_PASS or an error; never ST_OK.
    [[nodiscard]] virtual int Test(Tag& tag);
};

} // namespace orvdsc
