#include "template/Tag.h"

#include "template/TemplateBuilder.h"
#include "template/TemplateHarness.h"
#include "template/ValueFilters.h"
#include "text/MemFailure.h"
#include "text/Memory.h"
#include "text/Status.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvdsc::test {
namespace {

using namespace test;

// Writes `value` through a tag with the argument text `args` (NULL: no arguments).
Evaluation WriteThrough(const std::string& value, const char* args) {
    ScriptedHandler handler;
    handler.Writes("v", value);
    return Evaluate(Sub("v", args), {&handler});
}

TEST(WriteValue, FiltersByTheTagsArguments) {
    struct Case {
        const char* value;
        const char* args;
        std::string written;
    };
    const Case cases[] = {
        {"a<b & \"c\"", "quote=html", "a&lt;b &amp; &quot;c&quot;"},
        {"it's", "quote=html", "it's"},
        {"a<b", "quote=html+uri", "a%26lt%3Bb"},
        {"a<b", "quote=h", "a&lt;b"},
        {"a b", "quote=u", "a%20b"},
        {"a+b%20c", "quote=unuri", "a+b c"},
        {"a+b%20c", "quote=un", "a+b c"},
        {"a+b%20c", "quote=unuri%2B", "a b c"},
        {"a+b%20c", "quote=unuri+", "a+b c"}, // the argument parser made "+" a space
        {"a%3C", "quote=unuri+html", "a&lt;"},
        {"<", "quote=", "<"},
        {"<", "quote=+%09+", "<"},
        {"  ab  ", "trim-rear=", "  ab"},
        {"  ab  ", "trim-front=", "ab  "},
        {" \t\nab \r\v\f", "trim-rear=1&trim-front=1", "ab"},
        {"   ", "trim-rear=&trim-front=", ""},
        {"abcdef", "trunc=3", "abc"},
        {"abcdef", "trunc=0x2", "ab"},
        {"abcdefghij", "trunc=010", "abcdefgh"},
        {"abcdef", "trunc=x", ""},
        {"abc", "trunc=10", "abc"},
        {"abc", "trunc=-1", "abc"},
        {"&x", "quote=html&trunc=4", "&amp"},
        {" a<b ", "quote=html&trim-rear=&trim-front=&trunc=4", "a&lt"},
        {"plain", nullptr, "plain"},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        Evaluation result = WriteThrough(c.value, c.args);
        EXPECT_EQ(result.status, ST_OK) << c.args;
        EXPECT_EQ(result.sink.writes, std::vector<std::string>{c.written})
            << "value '" << c.value << "' args " << (c.args != nullptr ? c.args : "none");
    }
}

// "trunc" is read as a 32-bit strtoul reads it: a minus sign wraps in 32 bits, and a number
// beyond 32 bits saturates instead of wrapping or being cut to its low bits.
TEST(WriteValue, TruncReadsA32BitNumber) {
    struct Case {
        const char* args;
        std::string written;
    };
    const Case cases[] = {
        {"trunc=4294967295", "abcdef"},  {"trunc=4294967296", "abcdef"},
        {"trunc=4294967298", "abcdef"}, // not its low 32 bits, 2
        {"trunc=0x100000002", "abcdef"}, {"trunc=18446744073709551617", "abcdef"},
        {"trunc=-4294967293", "abc"}, // 3 in 32-bit arithmetic
        {"trunc=-4294967295", "a"},      {"trunc=-4294967296", "abcdef"},
        {"trunc=%20%092", "ab"},
    };
    for (const Case& c : cases) {
        Evaluation result = WriteThrough("abcdef", c.args);
        EXPECT_EQ(result.status, ST_OK) << c.args;
        EXPECT_EQ(result.sink.writes, std::vector<std::string>{c.written}) << c.args;
    }
}

TEST(WriteValue, UnknownKeywordWritesNothing) {
    for (const char* args :
         {"quote=html5", "quote=HTML", "quote=html+x", "quote=uri+unuri%2B%2B"}) {
        Evaluation result = WriteThrough("v", args);
        EXPECT_EQ(result.status, ST_BAD_ARG) << args;
        EXPECT_TRUE(result.sink.writes.empty()) << args;
    }
}

// Walks every allocation failure of one WriteValue; returns how many failed and what the
// successful attempt wrote.
std::pair<int, std::vector<std::string>> FailEachAllocation(const char* args) {
    ScriptedHandler handler;
    int failures = -1;
    handler.substitutes.emplace_back("v", [&failures](Tag& tag) {
        tag.Arg("quote"); // read the arguments before allocations start to fail
        failures = ForEachAllocationFailure([&] {
            int status = tag.WriteValue(" a<b ");
            EXPECT_TRUE(status == ST_OK || status == ST_NO_MEMORY) << status;
            return status == ST_OK;
        });
        return ST_OK;
    });
    Evaluation result = Evaluate(Sub("v", args), {&handler});
    EXPECT_EQ(result.status, ST_OK);
    return {failures, result.sink.writes};
}

TEST(WriteValue, OutOfMemoryInAnyFilterWritesNothingAndLeaksNothing) {
    using Writes = std::vector<std::string>;
    // Each encoding that changes the text is one allocation at the exact size; one that would
    // leave it as it is makes no copy; trimming a value that no encoding copied makes the one
    // copy.
    EXPECT_EQ(FailEachAllocation("quote=uri+html&trim-rear="),
              std::make_pair(1, Writes{"%20a%3Cb%20"}));
    EXPECT_EQ(FailEachAllocation("quote=html+uri&trim-rear="),
              std::make_pair(2, Writes{"%20a%26lt%3Bb%20"}));
    EXPECT_EQ(FailEachAllocation("quote=unuri+&trim-rear="), std::make_pair(1, Writes{" a<b"}));
    EXPECT_EQ(FailEachAllocation("trim-rear=&trim-front="), std::make_pair(1, Writes{"a<b"}));
    EXPECT_EQ(FailEachAllocation("trim-front=&trunc=2"), std::make_pair(0, Writes{"a<"}));
}

TEST(HtmlEscape, ReplacesTheFourSpecialCharacters) {
    CString escaped(HtmlEscape("<&>\"'x"));
    ASSERT_TRUE(escaped);
    EXPECT_STREQ(escaped.get(), "&lt;&amp;&gt;&quot;'x");
    CString empty(HtmlEscape(""));
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty.get(), "");
}

TEST(HtmlEscape, ShortAndLongTextsEscapeAlike) {
    // Short results are built on the stack, long ones measured first.
    for (std::size_t repeats : {1u, 17u, 18u, 100u}) {
        std::string text;
        std::string expected;
        for (std::size_t i = 0; i < repeats; ++i) {
            text += "a<b&\"";
            expected += "a&lt;b&amp;&quot;";
        }
        CString escaped(HtmlEscape(text.c_str()));
        ASSERT_TRUE(escaped);
        EXPECT_EQ(std::string(escaped.get()), expected) << repeats;
    }
}

TEST(SkipSpace, UsesTheCLocaleWhiteSpace) {
    const char text[] = " \t\n\v\f\rab c";
    EXPECT_EQ(SkipSpace(text), text + 6);
    EXPECT_EQ(SkipNonSpace(text + 6), text + 8);
    EXPECT_EQ(SkipNonSpace(text + 9), text + 10);
    EXPECT_EQ(*SkipSpace(" \t"), '\0');
}

} // namespace
} // namespace orvdsc::test
