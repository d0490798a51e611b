#pragma once

namespace orvdsc::test {

// Registers the benchmarks that run the real window (they need a display): the first DNS-SD and
// SSDP device of a search in the live DOM of its page.
void RegisterWindowBenchmarks();

} // namespace orvdsc::test
