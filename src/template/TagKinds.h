#pragma once

#include "template/Tag.h"

// The four kinds of tag record, one per behaviour. Only the evaluator makes them.
namespace orvdsc {

// OP_TAG: the header ends the record; the answer of Substitute is the result.
class SubstitutionTag : public Tag {
  public:
    SubstitutionTag(TemplateRun& run, uint32_t recordLength) : Tag(run, recordLength) {}
    [[nodiscard]] int Evaluate() override;
};

// OP_LOOP: the handler runs the body once per item; the stream then skips the record.
class LoopTag : public Tag {
  public:
    LoopTag(TemplateRun& run, uint32_t recordLength) : Tag(run, recordLength) {}
    [[nodiscard]] int Evaluate() override;
    [[nodiscard]] int RunBody() override;

  private:
    uint32_t payloadStart = 0;
    uint32_t bodyStart = 0;
};

// OP_IF: the body runs when the test is true and is skipped when it is false.
class ConditionalTag : public Tag {
  public:
    ConditionalTag(TemplateRun& run, uint32_t recordLength) : Tag(run, recordLength) {}
    [[nodiscard]] int Evaluate() override;
};

// OP_IF_ELSE and OP_IF_ELSE_LONG: a then-part of T bytes (none at all when T is 0) and an
// else-part that ends the record.
class AlternativeTag : public Tag {
  public:
    AlternativeTag(TemplateRun& run, uint32_t recordLength, bool wideThenLength)
        : Tag(run, recordLength), wide(wideThenLength) {}
    [[nodiscard]] int Evaluate() override;

  private:
    // Reads T with the width of the record's kind: 16 bits, or 32 for OP_IF_ELSE_LONG.
    [[nodiscard]] int ReadThenLength();

    bool wide;
    uint32_t thenLength = 0;
};

} // namespace orvdsc
