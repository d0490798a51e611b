#include "template/ResourceStream.h"
#include "template/TagResult.h"
#include "template/TemplateRun.h"
#include "text/RecordingSink.h"
#include "text/Status.h"

#include "fixtures/BodyTemplate.h"
#include "template/TemplateHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

// Answers the template's tags and records, for each, where the stream stood when it was asked.
class PositionRecorder : public test::ScriptedHandler {
  public:
    explicit PositionRecorder(ResourceStream& templateStream) : stream(templateStream) {
        Writes("ep-url", "http://10.0.0.5:80/?a<b");
        Writes("icon-url", "http://10.0.0.5:80/i.png");
        Writes("attr-val", "Lab \"printer\" & co");
        Tests("attr-exists", TAG_TRUE);
        Tests("have-icon", TAG_TRUE);
    }
    int Substitute(Tag& tag) override {
        return Record(tag, test::ScriptedHandler::Substitute(tag));
    }
    int Test(Tag& tag) override { return Record(tag, test::ScriptedHandler::Test(tag)); }

    std::vector<std::pair<std::string, uint32_t>> seen;

  private:
    int Record(Tag& tag, int answer) {
        uint32_t position = 0;
        EXPECT_EQ(stream.Tell(position), ST_OK);
        seen.emplace_back(tag.name(), position);
        return answer;
    }
    ResourceStream& stream;
};

TEST(BodyTemplate, DecodesRecordByRecordAndEndsAtItsSize) {
    ASSERT_EQ(kBodyTemplateSize, 418u);
    ResourceStream stream(kBodyTemplate, kBodyTemplateSize);
    PositionRecorder handler(stream);
    TemplateRun run;
    PushedScope scope(run, handler);
    test::RecordingSink sink;
    ASSERT_EQ(RunTemplate(run, stream, sink), ST_OK);

    uint32_t end = 0;
    ASSERT_EQ(stream.Tell(end), ST_OK);
    EXPECT_EQ(end, 0x1A2u);
    // Each tag is asked with the stream behind its header (and arguments), as the record
    // offsets of the layout give them.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"ep-url", 0x056},   {"ep-url", 0x071},    {"attr-exists", 0x0B4},
        {"attr-val", 0x108}, {"have-icon", 0x141}, {"icon-url", 0x17C},
    };
    EXPECT_EQ(handler.seen, expected);
    // One Write per text record and per value.
    const std::vector<std::string> writes = {
        "<table border=\"0\" width=\"100%\">\n <tr>\n  <td>\n   <h2><a href=\"orvdsc:open,",
        "http://10.0.0.5:80/?a<b",
        "\">",
        "http://10.0.0.5:80/?a&lt;b",
        "</a></h2>\n   <table class=\"epattrs\">\n",
        "\n    <tr>\n     <th>Description:</th>\n     <td>",
        "Lab &quot;printer&quot; &amp; co",
        "</td>\n    </tr>\n",
        "\n   </table>\n  </td>\n",
        "\n  <td align=\"right\" valign=\"top\"><img src=\"",
        "http://10.0.0.5:80/i.png",
        "\"></td>\n",
        "\n </tr>\n</table><hr>\n\n",
    };
    EXPECT_EQ(sink.writes, writes);
}

TEST(BodyTemplate, FalseTestsSkipTheirBodies) {
    test::ScriptedHandler handler;
    handler.Writes("ep-url", "u");
    handler.Tests("attr-exists", TAG_FALSE);
    handler.Tests("have-icon", TAG_FALSE);
    test::Evaluation result = test::Evaluate(
        std::string(reinterpret_cast<const char*>(kBodyTemplate), kBodyTemplateSize), {&handler});
    ASSERT_EQ(result.status, ST_OK);
    EXPECT_EQ(result.endPosition, 0x1A2u);
    EXPECT_EQ(result.sink.Text().find("Description"), std::string::npos);
    EXPECT_EQ(result.sink.Text().find("<img"), std::string::npos);
    EXPECT_EQ(handler.asked, (std::vector<std::string>{"sub:ep-url", "sub:ep-url",
                                                       "test:attr-exists", "test:have-icon"}));
}

// Every truncation of the template either ends cleanly at a record boundary (the end of the data
// ends any block, so a body cut between its records ends there too) or fails as malformed (9)
// or out of range (8); none reads past the data.
TEST(BodyTemplate, EveryTruncationEndsCleanlyOrAsMalformed) {
    const std::vector<uint32_t> boundaries = {
        0x000, 0x04C, 0x056, 0x05B, 0x071, 0x099, 0x11C, 0x134, 0x188, 0x1A1, 0x1A2, // top level
        0x0B4, 0x0E5, 0x108, 0x11B, 0x141, 0x170, 0x17C, 0x187, // inside the two bodies
    };
    test::ScriptedHandler handler;
    handler.Writes("ep-url", "u");
    handler.Writes("icon-url", "i");
    handler.Writes("attr-val", "d");
    handler.Tests("attr-exists", TAG_TRUE);
    handler.Tests("have-icon", TAG_TRUE);
    for (uint32_t size = 0; size <= kBodyTemplateSize; ++size) {
        test::Evaluation result = test::Evaluate(
            std::string(reinterpret_cast<const char*>(kBodyTemplate), size), {&handler});
        bool boundary = std::find(boundaries.begin(), boundaries.end(), size) != boundaries.end();
        if (boundary) {
            EXPECT_EQ(result.status, ST_OK) << "size " << size;
        } else {
            EXPECT_TRUE(result.status == ST_MALFORMED || result.status == ST_BAD_ARG)
                << "size " << size << " status " << result.status;
        }
    }
}

} // namespace
} // namespace orvdsc::test
