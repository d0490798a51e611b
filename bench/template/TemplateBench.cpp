// Rendering the shipped endpoint template as the discovery worker does for every endpoint
// (target: at least 500k renders per second on one core), and wildcard matching.
#include "template/GlobMatch.h"
#include "template/ListScope.h"
#include "template/OutputBuffer.h"
#include "template/ResourceStream.h"
#include "template/Tag.h"
#include "template/TagResult.h"
#include "template/TemplateRun.h"
#include "text/AttrList.h"
#include "text/Memory.h"
#include "text/Status.h"

#include "fixtures/BodyTemplate.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace orvdsc;

// Answers the endpoint's own tags the way an endpoint view does.
class EndpointLikeScope : public TagHandler {
  public:
    // The two names get fixed URLs; any other name gets TAG_PASS.
    int Substitute(Tag& tag) override {
        if (std::strcmp(tag.name(), "ep-url") == 0) {
            return tag.WriteValue("https://192.0.2.7:8080/");
        }
        if (std::strcmp(tag.name(), "icon-url") == 0) {
            return tag.WriteValue("https://192.0.2.7:8080/images/printer.png");
        }
        return TAG_PASS;
    }
    int Test(Tag& tag) override {
        // Reports "have-icon" as true every time, so the template's icon branch renders on each
        // run.
        return std::strcmp(tag.name(), "have-icon") == 0 ? BoolResult(true) : TAG_PASS;
    }
};

void RenderBodyTemplate(benchmark::State& state) {
    char answer[] = "_dp_vers=1&port=8080&scheme=https&class=printer"
                    "&descr=Lab%20printer%20%3Csecond%20floor%3E&icon_file=printer.png";
    // Parsed once, outside the loop, so the timing covers rendering only.
    AttrListPtr attributes(ParseQueryString(answer));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The scopes, stream, output and run are made anew in each iteration, so every render
        // starts at the template's first byte with empty output.
        ListScope attrScope(attributes.get(), "attr");
        EndpointLikeScope endpointScope;
        ResourceStream stream(test::kBodyTemplate, test::kBodyTemplateSize);
        OutputBuffer output;
        TemplateRun run;
        // The attribute scope is pushed first and the endpoint scope after it; both are popped in
        // reverse when the iteration ends.
        PushedScope outer(run, attrScope);
        PushedScope inner(run, endpointScope);
        // Any status other than ST_OK marks the benchmark skipped and stops the loop.
        if (RunTemplate(run, stream, output) != ST_OK) {
            state.SkipWithError("render failed");
            break;
        }
        CString html(output.Take());
        // Totals the rendered HTML's length for the bytes-processed figure.
        bytes += std::strlen(html.get());
        benchmark::DoNotOptimize(html.get());
    }
    // One item per render, so the items-per-second figure compares directly with the 500k target.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(RenderBodyTemplate);

void Glob(benchmark::State& state, const char* pattern, const std::string& text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlobMatch(pattern, text.c_str()));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(Glob, prefix, "Lab*", std::string("Lab printer (second floor)"));
BENCHMARK_CAPTURE(Glob, classes, "*[Pp]rinter*[0-9]", std::string("Lab printer PX-4471-0912"));
// The text holds only 'a' and the pattern ends in 'b', so it never matches; its time shows whether
// backtracking over the seven stars stays bounded.
BENCHMARK_CAPTURE(Glob, many_stars_no_match, "*a*a*a*a*a*a*a*b", std::string(1000, 'a'));

} // namespace
