// Launch of the shipping discovery window as a whole process, side by side with a minimal
// WebKitGTK program in the same run: the time from exec to the first device visible in the
// window's page, against the time from exec to the minimal program's page having loaded.
//
// Both run inside a private network namespace that this program makes (as root, or as an
// unprivileged user where user namespaces are permitted), with loopback carrying the multicast
// group, and with one device (the responder) answering every query at once; so the shipping
// binary runs with its shipping defaults and nothing leaves the namespace. The window's moment
// is reported by a probe preloaded into it (FirstInsertProbe.cpp): the completion of the first
// batch of page changes that inserts an element. Runs rotate among the three; min, median and
// max of each and the ratios of the medians are reported.
//
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" out/build/bin/bench_launch

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// How long one program may take to report; only a limit for a program that never does, far
// beyond a launch on a busy machine (the figure is the time taken, not this).
constexpr int RUN_TIMEOUT_MS = 60000;
constexpr int PROBE_FD = 3;

// Writes `text` to `path`; true on success.
bool WriteFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// Moves this process into a new network namespace whose loopback carries multicast. Must run
// while the process has a single thread. False where namespaces are not permitted.
bool EnterPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 ||
            !WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    return std::system("ip link set lo up && ip route add 224.0.0.0/4 dev lo src 127.0.0.1") == 0;
}

// A child process in its own process group, its stdout (or the probe descriptor) on a pipe.
struct Child {
    pid_t pid = -1;
    int output = -1;
};

Child Spawn(const std::vector<std::string>& command, bool probe) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(pipeFds[1], probe ? PROBE_FD : STDOUT_FILENO);
        if (probe) {
            setenv("LD_PRELOAD", ORVDSC_BENCH_PROBE, 1);
            setenv("ORVDSC_PROBE_FD", std::to_string(PROBE_FD).c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& part : command) {
            argv.push_back(const_cast<char*>(part.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return {};
    }
    setpgid(pid, pid);
    return {pid, pipeFds[0]};
}

// The first line from `fd` that starts with `word`, within the deadline.
std::optional<std::string> ReadLineStartingWith(int fd, const char* word, int timeoutMs) {
    const gint64 deadline = g_get_monotonic_time() + gint64{timeoutMs} * 1000;
    std::string buffer;
    for (;;) {
        std::size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (line.rfind(word, 0) == 0) {
                return line;
            }
        }
        const gint64 left = (deadline - g_get_monotonic_time()) / 1000;
        pollfd entry{fd, POLLIN, 0};
        if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) {
            return std::nullopt;
        }
        char chunk[256];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            return std::nullopt;
        }
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

// Ends the child's whole process group (the web engine's helpers with it) and reaps it. This
// process is a subreaper, so helpers orphaned by the child's exit are its own to wait for.
void EndGroup(Child& child) {
    if (child.pid <= 0) {
        return;
    }
    kill(-child.pid, SIGTERM);
    const gint64 deadline = g_get_monotonic_time() + 5000000;
    for (;;) {
        const pid_t reaped = waitpid(-child.pid, nullptr, WNOHANG);
        if (reaped < 0 && errno == ECHILD) {
            break;
        }
        if (reaped == 0) {
            if (g_get_monotonic_time() > deadline) {
                kill(-child.pid, SIGKILL);
            }
            g_usleep(2000);
        }
    }
    close(child.output);
    child = {};
}

// Microseconds from the exec to the moment the child reports after `word`, or nothing.
std::optional<double> TimeRun(const std::vector<std::string>& command, bool probe,
                              const char* word) {
    const gint64 start = g_get_monotonic_time();
    Child child = Spawn(command, probe);
    if (child.pid <= 0) {
        return std::nullopt;
    }
    std::optional<std::string> line = ReadLineStartingWith(child.output, word, RUN_TIMEOUT_MS);
    EndGroup(child);
    if (!line) {
        return std::nullopt;
    }
    const long long at = std::atoll(line->c_str() + std::strlen(word));
    return static_cast<double>(at - start) / 1000.0;
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return {values.front(), median, values.back()};
}

void BM_LaunchSideBySide(benchmark::State& state) {
    const int runs = static_cast<int>(state.range(0));
    Child responder =
        Spawn({ORVDSC_BENCH_RESPONDER, "--device", "port=8080&descr=Launch%20bench"}, false);
    if (responder.pid <= 0 || !ReadLineStartingWith(responder.output, "ready", 5000)) {
        EndGroup(responder);
        state.SkipWithError("the responder did not start");
        return;
    }
    // The minimal program as it comes and as it draws when told to do without the GPU
    // compositor (as the window does); the window's time is set against both.
    const std::vector<std::vector<std::string>> commands = {
        {ORVDSC_BENCH_MINIMAL}, {ORVDSC_BENCH_MINIMAL, "--no-gpu"}, {ORVDSC_BENCH_SHIPPING}};
    std::vector<double> times[3];
    for (auto _ : state) {
        for (int i = 0; i < runs; ++i) {
            // Rotating which program goes first evens out what one leaves behind for the next
            // (page cache, a loaded machine).
            for (int turn = 0; turn < 3; ++turn) {
                const std::size_t which = static_cast<std::size_t>((i + turn) % 3);
                const bool window = which == 2;
                std::optional<double> ms =
                    TimeRun(commands[which], window, window ? "visible " : "loaded ");
                if (!ms) {
                    EndGroup(responder);
                    state.SkipWithError(window ? "no device became visible in the window"
                                               : "the minimal program did not load its page");
                    return;
                }
                times[which].push_back(*ms);
            }
        }
        state.SetIterationTime(SpreadOf(times[2]).median / 1000.0);
    }
    EndGroup(responder);
    const Spread window = SpreadOf(times[2]);
    const Spread minimal = SpreadOf(times[0]);
    const Spread noGpu = SpreadOf(times[1]);
    state.counters["window_min_ms"] = window.min;
    state.counters["window_median_ms"] = window.median;
    state.counters["window_max_ms"] = window.max;
    state.counters["minimal_min_ms"] = minimal.min;
    state.counters["minimal_median_ms"] = minimal.median;
    state.counters["minimal_max_ms"] = minimal.max;
    state.counters["nogpu_min_ms"] = noGpu.min;
    state.counters["nogpu_median_ms"] = noGpu.median;
    state.counters["nogpu_max_ms"] = noGpu.max;
    state.counters["ratio"] = window.median / minimal.median;
    state.counters["ratio_nogpu"] = window.median / noGpu.median;
}
// The short run (3) keeps the benchmark working; the figures come from the long one.
BENCHMARK(BM_LaunchSideBySide)
    ->Arg(3)
    ->Arg(15)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!EnterPrivateNetwork()) {
        std::printf("bench_launch: skipped, network namespaces are not permitted here (the "
                    "shipping window runs only inside one)\n");
        return 0;
    }
    // The window's single-instance channel lives in the runtime directory, which the network
    // namespace does not separate. One of this run's own keeps the launched windows from meeting
    // any other window of the user, a test's or another benchmark's running beside this one:
    // the shipping instance policy closes the previous window.
    gchar* runtimeDir = g_dir_make_tmp("orvdsc-bench-launch-XXXXXX", nullptr);
    if (runtimeDir == nullptr) {
        std::printf("bench_launch: no private runtime directory could be made\n");
        return 1;
    }
    g_setenv("XDG_RUNTIME_DIR", runtimeDir, TRUE);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gchar* quoted = g_shell_quote(runtimeDir);
    const int removed = std::system((std::string("rm -rf ") + quoted).c_str());
    g_free(quoted);
    g_free(runtimeDir);
    return removed == 0 ? 0 : 1;
}
