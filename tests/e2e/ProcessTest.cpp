#include "E2eSupport.h"
#include "discovery/client/InstancePolicy.h"
#include "discovery/client/gtk/InstanceChannel.h"
#include "discovery/client/gtk/ShellApplication.h"
#include "support/ChildProcess.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The program as processes: exit statuses of the start-up failures and the single-instance
// policies between two instances of the same user, through the executables of test variants.
namespace orvdsc::test {

extern FakeDefaultHandler* defaultHandler;

namespace {

using namespace std::chrono_literals;

// The child's next line on standard output, or nothing when none came within ten seconds.
std::string FirstLine(ChildProcess& child) {
    std::string line;
    return child.ReadLine(line, 10s) ? line : std::string();
}

InstanceChannel::Answer Query() {
    InstanceChannel channel(ShellApplication::CLASS_NAME);
    return channel.QueryPrevious();
}

// The deadline leaves room for a window built with AddressSanitizer on a busy machine, whose
// start can take several times as long as a plain build's.
bool WaitForWindow() {
    return RunUntil([] { return Query() == InstanceChannel::Answer::HasWindow; }, 30000);
}

TEST(Process, StartUpFailuresEndWithTheirQuitCodes) {
    struct Case {
        const char* program;
        int status;
    } cases[] = {{ORVDSC_E2E_NO_START, 255}, {ORVDSC_E2E_BAD_START, 254}};
    for (const Case& c : cases) {
        ChildProcess child({c.program});
        ASSERT_TRUE(child.Started()) << c.program;
        ASSERT_TRUE(child.WaitForExit(20s)) << c.program;
        EXPECT_EQ(child.ExitStatus(), c.status) << c.program;
    }
}

TEST(Process, SecondInstanceClosesTheFirstAndGoesOn) {
    ChildProcess first({ORVDSC_E2E_CLOSE_PREVIOUS});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitForWindow());
    ChildProcess second({ORVDSC_E2E_CLOSE_PREVIOUS});
    ASSERT_TRUE(first.WaitForExit(10s));
    EXPECT_EQ(first.ExitStatus(), 0);
    // The second one runs on with its window, and closes in turn when asked.
    ASSERT_TRUE(WaitForWindow());
    EXPECT_TRUE(second.Running());
    InstanceChannel channel(ShellApplication::CLASS_NAME);
    EXPECT_EQ(channel.ClosePrevious(5000), InstanceChannel::Answer::Ended);
    ASSERT_TRUE(second.WaitForExit(5s));
    EXPECT_EQ(second.ExitStatus(), 0);
}

TEST(Process, SecondInstanceShowsTheFirstAndEnds) {
    ChildProcess first({ORVDSC_E2E_SHOW_PREVIOUS});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitForWindow());
    ChildProcess second({ORVDSC_E2E_SHOW_PREVIOUS});
    ASSERT_TRUE(second.WaitForExit(10s));
    EXPECT_EQ(second.ExitStatus(), 0);
    EXPECT_TRUE(first.Running());
    InstanceChannel channel(ShellApplication::CLASS_NAME);
    EXPECT_EQ(channel.ClosePrevious(5000), InstanceChannel::Answer::Ended);
    ASSERT_TRUE(first.WaitForExit(5s));
    EXPECT_EQ(first.ExitStatus(), 0);
}

TEST(Process, ClosingWaitsOneSecondForThePreviousInstanceToEnd) {
    ChildProcess peer({ORVDSC_E2E_INSTANCE_PEER, "linger"});
    ASSERT_TRUE(peer.Started());
    ASSERT_EQ(FirstLine(peer), "ready");
    InstanceChannel channel(ShellApplication::CLASS_NAME);
    const gint64 start = g_get_monotonic_time();
    EXPECT_EQ(channel.ClosePrevious(1000), InstanceChannel::Answer::StillRunning);
    const gint64 waited = (g_get_monotonic_time() - start) / 1000;
    EXPECT_GE(waited, 990);
    EXPECT_LT(waited, 3000);
    peer.Signal(SIGTERM);
    ASSERT_TRUE(peer.WaitForExit(5s));
}

// A name of its own for a test's channel, so that its socket meets no other program's.
std::string UniqueName(const char* what) {
    return std::string("orvdsc-test-") + what + "-" + std::to_string(getpid());
}

// Sets (or, given nothing, unsets) an environment variable until the end of the scope.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* variable, const std::optional<std::string>& value)
        : name(variable) {
        if (const char* old = g_getenv(variable)) {
            previous = old;
        }
        Set(value);
    }
    ~ScopedEnvironment() { Set(previous); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            g_setenv(name, value->c_str(), TRUE);
        } else {
            g_unsetenv(name);
        }
    }
    const char* name;
    std::optional<std::string> previous;
};

bool IsSocket(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A socket planted where the channel would look, by root as another user, in the channel's own
// private directory: its peer credentials give it away.
TEST(Process, SocketOfAnotherUserIsNoPreviousInstance) {
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to run the squatting peer as another user";
    }
    const std::string name = UniqueName("foreign");
    InstanceChannel channel(name);
    ASSERT_FALSE(channel.SocketPath().empty());
    ChildProcess squatter({ORVDSC_E2E_INSTANCE_PEER, "squat", channel.SocketPath()});
    ASSERT_TRUE(squatter.Started());
    ASSERT_EQ(FirstLine(squatter), "ready");
    EXPECT_EQ(channel.QueryPrevious(), InstanceChannel::Answer::NoPrevious);
    EXPECT_EQ(channel.ClosePrevious(1000), InstanceChannel::Answer::NoPrevious);
    EXPECT_EQ(channel.ShowPrevious(1), InstanceChannel::Answer::NoPrevious);
    squatter.Signal(SIGTERM);
    ASSERT_TRUE(squatter.WaitForExit(5s));
    unlink(channel.SocketPath().c_str());
}

// A runtime directory that others can enter (or that is not the user's) is not used, whatever
// was planted in it: the instances meet in the private fallback directory instead, so the
// policy still holds. Likewise without any runtime directory.
TEST(Process, UnsafeOrMissingRuntimeDirectoryFallsBackAndThePolicyHolds) {
    struct Case {
        const char* what;
        bool set;         // XDG_RUNTIME_DIR points at a directory made here
        mode_t mode;      // its mode
        bool otherOwner;  // owned by nobody (root only)
        bool plantSocket; // a squatter listens where the channel would put its socket
    };
    const Case cases[] = {
        {"unset", false, 0, false, false},
        {"open to all, with a planted socket", true, 0777, false, true},
        {"group-readable", true, 0750, false, false},
        {"another user's, with a planted socket", true, 0700, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherOwner && getuid() != 0) {
            continue; // only root can give a directory away
        }
        gchar* made = g_dir_make_tmp("orvdsc-test-runtime-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        const std::string runtimeDir = made;
        g_free(made);
        ASSERT_EQ(chmod(runtimeDir.c_str(), c.mode == 0 ? 0700 : c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(chown(runtimeDir.c_str(), 65534, 65534), 0);
        }
        const std::string name = UniqueName("fallback");
        std::optional<ChildProcess> squatter;
        if (c.plantSocket) {
            squatter.emplace(std::vector<std::string>{ORVDSC_E2E_INSTANCE_PEER, "squat",
                                                      runtimeDir + "/" + name});
            ASSERT_EQ(FirstLine(*squatter), "ready");
        }
        {
            ScopedEnvironment environment("XDG_RUNTIME_DIR",
                                          c.set ? std::optional(runtimeDir) : std::nullopt);
            ChildProcess first({ORVDSC_E2E_INSTANCE_PEER, "linger", name});
            ASSERT_TRUE(first.Started());
            ASSERT_EQ(FirstLine(first), "ready") << "the first instance claims the fallback";
            InstanceChannel channel(name);
            EXPECT_EQ(channel.SocketPath(),
                      "/tmp/orvdsc-" + std::to_string(geteuid()) + "/" + name);
            // The first instance answers, not the squatter (which says it has no window).
            EXPECT_EQ(channel.QueryPrevious(), InstanceChannel::Answer::HasWindow);
            EXPECT_EQ(channel.ShowPrevious(1), InstanceChannel::Answer::Shown);
            EXPECT_FALSE(channel.Claim({}));
            EXPECT_FALSE(channel.ClaimFailed());
            first.Signal(SIGTERM);
            ASSERT_TRUE(first.WaitForExit(5s));
            EXPECT_EQ(first.ExitStatus(), 0);
            EXPECT_FALSE(IsSocket(channel.SocketPath())) << "the first instance removes it";
            unlink((channel.SocketPath() + ".lock").c_str());
        }
        if (squatter) {
            squatter->Signal(SIGTERM);
            ASSERT_TRUE(squatter->WaitForExit(5s));
        }
        Shell("rm -rf '" + runtimeDir + "'");
    }
}

// An instance that ended without removing its socket (killed) leaves a file that nobody
// listens on: it is no previous instance, and the next instance takes its place.
TEST(Process, StaleSocketIsReplaced) {
    const std::string name = UniqueName("stale");
    InstanceChannel channel(name);
    {
        ChildProcess crashed({ORVDSC_E2E_INSTANCE_PEER, "linger", name});
        ASSERT_EQ(FirstLine(crashed), "ready");
        crashed.Signal(SIGKILL);
        ASSERT_TRUE(crashed.WaitForExit(5s));
    }
    ASSERT_TRUE(IsSocket(channel.SocketPath()));
    EXPECT_EQ(channel.QueryPrevious(), InstanceChannel::Answer::NoPrevious);
    ChildProcess next({ORVDSC_E2E_INSTANCE_PEER, "linger", name});
    ASSERT_EQ(FirstLine(next), "ready") << "the next instance claims the stale socket's place";
    EXPECT_EQ(channel.QueryPrevious(), InstanceChannel::Answer::HasWindow);
    next.Signal(SIGTERM);
    ASSERT_TRUE(next.WaitForExit(5s));
    EXPECT_FALSE(IsSocket(channel.SocketPath()));
}

// The X window id of the toplevel whose title is exactly `title`, or empty. (Windows that vanish
// while being listed make X errors, which are no concern here.)
std::string FindWindowNamed(const std::string& title) {
    ProcessResult search =
        RunProcess({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return search.out.substr(0, search.out.find('\n'));
}

TEST(Process, DiscoveryThatCannotStartShowsItsBoxAndEndsWithMinusFour) {
    // The box's text goes to standard error too, and with it the system's words for the cause
    // where a system call failed (a buffer too small fails before any).
    const std::string boxLine = "orvdsc: Failed to Start: The discovery client could not be "
                                "started due to an operating system error.\n";
    struct Case {
        const char* program;
        std::string cause;
    } cases[] = {{ORVDSC_E2E_BAD_DISCOVERY, ""},
                 {ORVDSC_E2E_UNBINDABLE, "orvdsc: discovery could not be started: " +
                                             std::string(std::strerror(EADDRNOTAVAIL)) + "\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        ChildProcess program({c.program});
        ASSERT_TRUE(program.Started());
        std::string box;
        ASSERT_TRUE(
            RunUntil([&] { return !(box = FindWindowNamed("Failed to Start")).empty(); }, 15000));
        EXPECT_TRUE(program.Running()) << "the box holds the program until it is answered";
        ASSERT_EQ(Shell("xdotool mousemove --window " + box + " 10 10 key Return >/dev/null 2>&1"),
                  0);
        ASSERT_TRUE(program.WaitForExit(10s));
        EXPECT_EQ(program.ExitStatus(), 252);
        const std::string errors = program.Errors();
        EXPECT_NE(errors.find(c.cause + boxLine), std::string::npos) << errors;
        if (c.cause.empty()) {
            EXPECT_EQ(errors.find("discovery could not be started:"), std::string::npos) << errors;
        }
    }
}

// Runs a program to its end, at most 20 seconds, without the variables named in `unset`; its
// exit status and what it wrote.
struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

Finished RunToEnd(const std::vector<std::string>& command,
                  const std::vector<const char*>& unset = {}) {
    ProcessOptions options;
    for (const char* name : unset) {
        options.environment.emplace_back(name, std::nullopt);
    }
    ProcessResult run = RunProcess(command, 20s, options);
    return Finished{run.exitStatus, run.out, run.err};
}

TEST(Process, HelpNamesTheProgramAndNoDisplayEndsWithStatusOne) {
    const Finished help = RunToEnd({ORVDSC_E2E_CLOSE_PREVIOUS, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, help.out.find('\n')),
              "Usage: orvdsc-e2e-close-previous [--help] [--version]");
    const Finished headless = RunToEnd({ORVDSC_E2E_CLOSE_PREVIOUS}, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(headless.status, 1);
    EXPECT_NE(headless.err.find("orvdsc: no display could be opened"), std::string::npos)
        << headless.err;
}

// The desktop ties a window to its entry by the X11 class (and, on Wayland, the application
// id, which GTK takes from the same program name): both parts of WM_CLASS are the entry's name.
TEST(Process, WindowCarriesTheNameOfItsDesktopEntry) {
    const std::string id = ORVDSC_E2E_APP_ID;
    gchar* entry = nullptr;
    ASSERT_TRUE(g_file_get_contents(ORVDSC_E2E_DESKTOP_FILE, &entry, nullptr, nullptr))
        << ORVDSC_E2E_DESKTOP_FILE;
    EXPECT_NE(std::string(entry).find("\nStartupWMClass=" + id + "\n"), std::string::npos);
    g_free(entry);
    gchar* base = g_path_get_basename(ORVDSC_E2E_DESKTOP_FILE);
    EXPECT_EQ(std::string(base), id + ".desktop");
    g_free(base);

    ChildProcess program({ORVDSC_E2E_CLOSE_PREVIOUS});
    ASSERT_TRUE(program.Started());
    std::string window;
    ASSERT_TRUE(RunUntil(
        [&] { return !(window = FindWindowNamed("Embedded Webserver Discovery")).empty(); },
        15000));
    ProcessResult xprop = RunProcess({"xprop", "-id", window, "WM_CLASS"});
    ASSERT_EQ(xprop.exitStatus, 0) << xprop.err;
    EXPECT_EQ(xprop.out, "WM_CLASS(STRING) = \"" + id + "\", \"" + id + "\"\n");
    InstanceChannel channel(ShellApplication::CLASS_NAME);
    EXPECT_EQ(channel.ClosePrevious(5000), InstanceChannel::Answer::Ended);
    ASSERT_TRUE(program.WaitForExit(5s));
}

// The shipping executable with its shipping defaults (multicast on the default interface),
// inside a private network namespace that holds it and one device; seen from outside as the
// user sees it: the device's link shows up in the window, and clicking it reaches the default
// handler with the device's URL.
TEST(Process, ShippingProgramInAPrivateNamespaceShowsTheDevice) {
    if (!NamespacesPermitted()) {
        GTEST_SKIP() << "network namespaces are not permitted here; the shipping program is "
                        "not run with its network defaults outside one";
    }
    const char* script = R"SH(
        ip link set lo up && ip route add 224.0.0.0/4 dev lo src 127.0.0.1 || exit 3
        "$0" --device 'port=8080&descr=Shipping%20device' --source 127.0.0.2 >/dev/null &
        responder=$!
        "$1" & program=$!
        trap 'kill $program $responder' TERM
        wait $program; status=$?
        kill $responder; wait $responder
        exit $status
    )SH";
    const std::size_t before = defaultHandler->Received().size();
    ChildProcess program(
        {"unshare", "-n", "sh", "-c", script, ORVDSC_E2E_RESPONDER, ORVDSC_E2E_SHIPPING});
    ASSERT_TRUE(program.Started());
    std::string window;
    ASSERT_TRUE(RunUntil(
        [&] { return !(window = FindWindowNamed("Embedded Webserver Discovery")).empty(); },
        15000));
    // The first device's link heads the page once it is shown; until then the same place holds
    // the searching text, where a click does nothing.
    EXPECT_TRUE(RunUntil(
        [&] {
            Shell("xdotool mousemove --window " + window + " 60 25 click 1 >/dev/null 2>&1");
            RunFor(300);
            return defaultHandler->Received().size() > before;
        },
        20000));
    ASSERT_GT(defaultHandler->Received().size(), before);
    EXPECT_EQ(defaultHandler->Received().back(), "http://127.0.0.2:8080/");
    program.Signal(SIGTERM);
    EXPECT_TRUE(program.WaitForExit(10s));
}

} // namespace
} // namespace orvdsc::test
