#pragma once

#include "template/ResourceStream.h"
#include "template/Tag.h"
#include "template/TagHandler.h"
#include "template/TagResult.h"
#include "template/TemplateRun.h"
#include "text/RecordingSink.h"
#include "text/Status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvdsc::test {

// A scope whose answers are given per tag name by the test; unknown names pass. It records
// every question it was asked as "<operation>:<name as seen>".
class ScriptedHandler : public TagHandler {
  public:
    using Answer = std::function<int(Tag&)>;

    int Substitute(Tag& tag) override { return Ask(substitutes, "sub", tag); }
    int Loop(Tag& tag) override { return Ask(loops, "loop", tag); }
    int Test(Tag& tag) override { return Ask(tests, "test", tag); }

    // Substitution that writes `value` through the tag's filters.
    void Writes(const std::string& name, std::string value) {
        substitutes.emplace_back(name, [value](Tag& tag) { return tag.WriteValue(value.c_str()); });
    }
    void Tests(const std::string& name, int answer) {
        tests.emplace_back(name, [answer](Tag&) { return answer; });
    }
    void Loops(const std::string& name, int items) {
        loops.emplace_back(name, [items](Tag& tag) {
            for (int i = 0; i < items; ++i) {
                int status = tag.RunBody();
                if (status != ST_OK) {
                    return status;
                }
            }
            return ST_OK;
        });
    }

    std::vector<std::pair<std::string, Answer>> substitutes, loops, tests;
    std::vector<std::string> asked;

  private:
    int Ask(const std::vector<std::pair<std::string, Answer>>& answers, const char* operation,
            Tag& tag) {
        asked.push_back(std::string(operation) + ":" + tag.name());
        for (const auto& [name, answer] : answers) {
            if (name == tag.name()) {
                return answer(tag);
            }
        }
        return TAG_PASS;
    }
};

// Evaluates `bytes` with the given scopes (outermost first) into a RecordingSink.
struct Evaluation {
    int status = -1;
    RecordingSink sink;
    uint32_t endPosition = 0;
};

inline Evaluation Evaluate(const std::string& bytes, const std::vector<TagHandler*>& outerFirst) {
    Evaluation result;
    // A block of exactly the template's size, so that ASan reports any read behind it.
    std::unique_ptr<char[]> exact(new char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    ResourceStream stream(exact.get(), static_cast<uint32_t>(bytes.size()));
    TemplateRun run;
    std::vector<ScopeNode> nodes(outerFirst.size());
    for (std::size_t i = 0; i < outerFirst.size(); ++i) {
        PushScope(nodes[i], run, *outerFirst[i]);
    }
    result.status = RunTemplate(run, stream, result.sink);
    for (std::size_t i = outerFirst.size(); i > 0; --i) {
        PopScope(nodes[i - 1]);
    }
    EXPECT_EQ(stream.Tell(result.endPosition), ST_OK);
    return result;
}

} // namespace orvdsc::test
