// Throughput of the query-string parser and the percent codec on the texts the program handles:
// device answers and attribute values.
#include "text/AttrList.h"
#include "text/Memory.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

using namespace orvdsc;

// A device answer's fields as they arrive behind the magic.
const char DEVICE_ANSWER[] =
    "_dp_vers=1&port=8080&scheme=https&class=printer&descr=Lab%20printer%20%28second%20floor%29"
    "&icon_file=printer.png&icon_loc=%2Fimages%2F&icon_name=Printer&serial=PX-4471-0912";

void ParseDeviceAnswer(benchmark::State& state) {
    char text[sizeof DEVICE_ANSWER];
    for (auto _ : state) {
        // A fresh copy each iteration means every parse sees the same bytes, whatever the previous
        // parse did to the buffer.
        std::memcpy(text, DEVICE_ANSWER, sizeof text);
        AttrListPtr list(ParseQueryString(text));
        benchmark::DoNotOptimize(list.get());
    }
    // `sizeof text - 1` counts the answer without its terminating NUL.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (sizeof text - 1));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ParseDeviceAnswer);

const char VALUE[] = "Lab printer (second floor) & scanner: http://192.0.2.7:8080/setup?x=1";

void EncodeValue(benchmark::State& state) {
    for (auto _ : state) {
        CString encoded(UrlEncode(VALUE));
        benchmark::DoNotOptimize(encoded.get());
    }
    // Counts the raw value's bytes, again without the NUL.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (sizeof VALUE - 1));
}
BENCHMARK(EncodeValue);

void DecodeValue(benchmark::State& state) {
    // Encoded once outside the loop, so only decoding is timed.
    CString encoded(UrlEncode(VALUE));
    std::size_t length = std::strlen(encoded.get());
    for (auto _ : state) {
        CString decoded(UrlDecode(encoded.get(), true));
        benchmark::DoNotOptimize(decoded.get());
    }
    // Bytes are counted on the encoded text, which is longer than VALUE because its spaces and
    // punctuation are written as escapes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(DecodeValue);

} // namespace
