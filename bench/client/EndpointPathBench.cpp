// The program's new-endpoint path on one core: an answer datagram judged by the engine, a new
// EndpointView rendered through the shipping template, and the WMU_EP_ADDED message handed to a
// poster that queues it as the shell's would. Also a change of a known endpoint, and the render
// alone.

#include "discovery/client/ClientDiscoverer.h"
#include "discovery/client/ContentStore.h"
#include "discovery/client/EndpointView.h"
#include "discovery/client/WindowMessages.h"
#include "discovery/engine/DiscoveryConfig.h"
#include "engine/DiscovererTestPeer.h"
#include "text/Memory.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace orvdsc {
namespace {

using test::DiscovererTestPeer;

// A thread-safe queue in place of the window's message queue.
class QueuePoster : public WindowMessagePoster {
  public:
    bool Post(WindowMessage& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(message));
        return true;
    }
    std::size_t Drain() {
        std::lock_guard<std::mutex> lock(mutex);
        std::size_t n = queue.size();
        queue.clear();
        return n;
    }

  private:
    std::mutex mutex;
    std::deque<WindowMessage> queue;
};

constexpr uint32_t BATCH = 1000; // endpoints per discoverer, a large network's worth

const char ANSWER[] = "ORVPport=8080&_dp_vers=1&scheme=http&descr=Lab%20printer%20%3Cfloor%202%3E"
                      "&icon_loc=server&icon_file=img/logo.gif&class=printer";

void BM_NewEndpointPath(benchmark::State& state) {
    ContentStore content(GetProgramContent());
    QueuePoster poster;
    const uint32_t length = sizeof ANSWER - 1;
    uint64_t handled = 0;
    uint32_t base = 0x0A000000; // 10.0.0.0
    for (auto _ : state) {
        ClientDiscoverer discoverer(ShippingDiscoveryDefaults(), content, poster);
        DiscovererTestPeer peer(discoverer);
        peer.SetDatagramBuffer(static_cast<char*>(MemAlloc(1380)));
        for (uint32_t i = 0; i < BATCH; ++i) {
            // The engine parses in place, so each answer is copied in as a datagram would be.
            peer.Answer(ANSWER, length, htonl(base + i));
        }
        base += BATCH;
        handled += poster.Drain();
        peer.DiscardAll();
        MemFree(peer.DatagramBuffer());
        peer.SetDatagramBuffer(nullptr);
    }
    if (handled != static_cast<uint64_t>(state.iterations()) * BATCH) {
        state.SkipWithError("not every answer became a message");
    }
    state.SetItemsProcessed(static_cast<int64_t>(handled));
    state.SetLabel("endpoints");
}
BENCHMARK(BM_NewEndpointPath)->Unit(benchmark::kMillisecond);

void BM_ChangedEndpointPath(benchmark::State& state) {
    ContentStore content(GetProgramContent());
    QueuePoster poster;
    ClientDiscoverer discoverer(ShippingDiscoveryDefaults(), content, poster);
    DiscovererTestPeer peer(discoverer);
    peer.SetDatagramBuffer(static_cast<char*>(MemAlloc(1380)));
    std::string answers[2] = {ANSWER, std::string(ANSWER) + "x"};
    uint64_t n = 0;
    for (auto _ : state) {
        const std::string& answer = answers[n++ & 1];
        peer.Answer(answer.data(), static_cast<uint32_t>(answer.size()), htonl(0x0A000001));
        if ((n & 1023) == 0) {
            poster.Drain();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(n));
    peer.DiscardAll();
    MemFree(peer.DatagramBuffer());
    peer.SetDatagramBuffer(nullptr);
}
BENCHMARK(BM_ChangedEndpointPath);

void BM_RenderEndpoint(benchmark::State& state) {
    ContentStore content(GetProgramContent());
    QueuePoster poster;
    std::vector<char> fields(ANSWER + 4, ANSWER + sizeof ANSWER);
    EndpointView view(ParseQueryString(fields.data()), htonl(0x0A000001), 8080, content, poster);
    for (auto _ : state) {
        CString html = view.RenderEndpoint();
        benchmark::DoNotOptimize(html.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderEndpoint);

} // namespace
} // namespace orvdsc

BENCHMARK_MAIN();
