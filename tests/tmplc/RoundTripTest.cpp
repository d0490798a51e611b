#include "template/ListScope.h"
#include "template/OutputBuffer.h"
#include "template/ResourceStream.h"
#include "template/TemplateRun.h"
#include "text/AttrList.h"
#include "text/Status.h"
#include "tools/tmplc/TemplateCompiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace orvdsc::test {

using namespace orvdsc::tmplc;
namespace {

AttrListPtr ParseList(std::string text) {
    return AttrListPtr(ParseQueryString(text.data()));
}

struct FreeText {
    void operator()(char* text) const noexcept { std::free(text); }
};

// Compiles source and renders it with two "attr" list scopes: outer over the outer list, inner
// over the inner one, so "^" prefixes choose between them.
std::string Render(const std::string& source, AttrList outerList, AttrList innerList, int& status) {
    std::vector<uint8_t> compiled;
    CompileError error;
    if (!CompileTemplate(source, compiled, error)) {
        ADD_FAILURE() << "did not compile: " << error.message;
        return {};
    }
    ListScope outer(outerList, "attr");
    ListScope inner(innerList, "attr");
    TemplateRun run;
    PushedScope outerNode(run, outer);
    PushedScope innerNode(run, inner);
    ResourceStream stream(compiled.data(), static_cast<uint32_t>(compiled.size()));
    OutputBuffer sink;
    status = RunTemplate(run, stream, sink);
    std::unique_ptr<char, FreeText> text(sink.Take());
    return text ? std::string(text.get()) : std::string();
}

TEST(RoundTrip, CompiledSyntaxRendersThroughTheEvaluator) {
    AttrListPtr outer = ParseList("descr=A<B&loc=Lab");
    AttrListPtr inner = ParseList("loc=Inner");
    const std::string source = "{{#loop ^attr-for-each ~}}\n"
                               "{{^attr-current}}={{^attr-val quote=html}};{{/loop}}\n"
                               "{{#if ^attr-exists name=model}}{{#else}}no model{{/if}}"
                               "|{{attr-val name=loc}}|{{^attr-val name=loc}}"
                               "|{{#if ^attr-match name=descr&pattern=A*}}A{{#else}}other{{/if}}"
                               "|{{attr-val name=x&default=a+b%21}}{{! comment }}{{\"{{\"}}";
    int status = -1;
    std::string text = Render(source, outer.get(), inner.get(), status);
    EXPECT_EQ(status, ST_OK);
    EXPECT_EQ(text, "descr=A&lt;B;loc=Lab;\nno model|Inner|Lab|A|a b!{{");
}

// The 32-bit forms that the compiler picks for large parts are the ones the evaluator reads.
TEST(RoundTrip, LongRecordsRenderInFull) {
    AttrListPtr list = ParseList("descr=x");
    const std::string big(70000, 'b');
    const std::string source =
        "{{#if attr-exists name=NAME}}" + big + "{{#else}}" + big + "e{{/if}}";
    for (const char* name : {"descr", "model"}) {
        SCOPED_TRACE(name);
        std::string filled = source;
        filled.replace(filled.find("NAME"), 4, name);
        int status = -1;
        std::string text = Render(filled, nullptr, list.get(), status);
        EXPECT_EQ(status, ST_OK);
        // Compared as a flag with the sizes, so that a failure does not print 70 kB of text.
        const std::string expected = std::string(name) == "descr" ? big : big + "e";
        EXPECT_TRUE(text == expected)
            << "rendered " << text.size() << " bytes, expected " << expected.size();
    }
}

} // namespace
} // namespace orvdsc::test
