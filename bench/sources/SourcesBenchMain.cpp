#include <benchmark/benchmark.h>
#include <glib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BareLookups.h"
#include "BenchWorld.h"
#include "DeviceHost.h"
#include "WindowShownBench.h"
#include "sources/LoopWait.h"
#include "sources/NamespaceRig.h"
#include "support/ChildProcess.h"

// The sources' benchmarks run inside the private namespaces of the sources' tests: the
// executable runs itself again inside them, with a private system bus, an Avahi daemon on the
// veth link and the devices in a child process. Nothing is sent outside. Where namespaces may
// not be made, or the daemons are not installed, it says so and exits with 0.
namespace orvdsc::test {
namespace {

BenchWorld world;

std::string SelfPath() {
    char self[4096];
    const ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
    return size > 0 ? std::string(self, static_cast<std::size_t>(size)) : std::string();
}

bool ServiceResolves(const std::string& name) {
    PlainAvahiClient plain;
    if (!RunUntil(
            g_main_context_default(), [&] { return plain.Running(); }, 10)) {
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (plain.ResolveMs("d0", name, "_http._tcp")) {
            return true;
        }
    }
    return false;
}

// The window's benchmarks need a display; with one, the window gets a runtime directory of its
// own (its single-instance channel meets no other window) and they are registered. The folder
// lives while they run.
std::unique_ptr<TempFolder> PrepareWindow() {
    if (g_getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "no DISPLAY: the figures of the window are left out\n");
        return nullptr;
    }
    auto runtime = std::make_unique<TempFolder>();
    g_setenv("XDG_RUNTIME_DIR", runtime->Path().c_str(), TRUE);
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    g_setenv("GTK_A11Y", "none", TRUE);
    RegisterWindowBenchmarks();
    return runtime;
}

int RunInside(int argc, char** argv) {
    PrivateSystemBus bus;
    if (!bus.Ready()) {
        std::fprintf(stderr, "the private system bus did not start\n");
        return 1;
    }
    AvahiDaemon avahi;
    avahi.Start();
    ChildProcess host({SelfPath(), DEVICE_HOST_ARGUMENT});
    std::string line;
    if (!host.ReadLine(line, std::chrono::seconds(30)) || line.rfind("ready ", 0) != 0) {
        std::fprintf(stderr, "the device host did not start: %s\n", host.Errors().c_str());
        return 1;
    }
    // The service is published before the daemon has finished probing for its name; the figures
    // are of a network whose devices are settled, so wait until a plain resolve answers.
    if (!ServiceResolves(BENCH_DNSSD_NAME)) {
        std::fprintf(stderr, "the device host's service does not resolve\n");
        return 1;
    }
    world.dnsSdName = BENCH_DNSSD_NAME;
    world.ssdpName = BENCH_SSDP_NAME;
    world.ssdpDescription = line.substr(6);
    const std::unique_ptr<TempFolder> runtime = PrepareWindow();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    host.Signal(SIGTERM);
    host.Wait();
    return 0;
}

} // namespace

const BenchWorld& World() {
    return world;
}

void SetWorld(const BenchWorld& shared) {
    world = shared;
}

} // namespace orvdsc::test

int main(int argc, char** argv) {
    using namespace orvdsc::test;
    if (argc > 1 && std::strcmp(argv[1], DEVICE_HOST_ARGUMENT) == 0) {
        return RunDeviceHost();
    }
    if (!InsidePrivateNamespace()) {
        const NamespaceRun run =
            RunSelfInPrivateNamespace(std::vector<std::string>(argv + 1, argv + argc));
        if (run.skipReason) {
            std::printf("SKIP: %s\n", run.skipReason->c_str());
            return 0;
        }
        return run.exitStatus;
    }
    return RunInside(argc, argv);
}
