#include "E2eSupport.h"
#include "discovery/client/InstancePolicy.h"
#include "discovery/client/gtk/InstanceChannel.h"
#include "discovery/client/gtk/ShellApplication.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The program as processes: exit statuses of the start-up failures and the single-instance
// policies between two instances of the same user, through the executables of test variants.
namespace orvdsc::test {

extern FakeDefaultHandler* defaultHandler;

namespace {

// A child process whose end is watched on the main loop.
class Child {
  public:
    // With `captureErrors`, standard error is kept for Errors(); otherwise it is the test's.
    explicit Child(std::vector<std::string> command, bool captureErrors = false) {
        std::vector<char*> argv;
        for (std::string& word : command) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        int out = -1;
        int err = -1;
        started = g_spawn_async_with_pipes(
            nullptr, argv.data(), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr,
            nullptr, &pid, nullptr, &out, captureErrors ? &err : nullptr, nullptr);
        if (started) {
            output = out;
            errors = err;
            g_child_watch_add(pid, OnExit, this);
        }
    }
    ~Child() {
        if (started && !status) {
            kill(pid, SIGKILL);
            RunUntil([this] { return status.has_value(); }, 5000);
        }
        if (output >= 0) {
            close(output);
        }
        if (errors >= 0) {
            close(errors);
        }
    }
    // What the child wrote to standard error so far (without waiting for more: the web
    // engine's helper processes may hold the pipe open a little longer than the child).
    std::string Errors() {
        std::string text;
        if (errors < 0) {
            return text;
        }
        g_unix_set_fd_nonblocking(errors, TRUE, nullptr);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(errors, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
    // Waits for the first line on the child's stdout.
    std::string ReadLine() {
        std::string line;
        char c;
        while (read(output, &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        return line;
    }
    bool WaitForExit(int timeoutMs) {
        return RunUntil([this] { return status.has_value(); }, timeoutMs);
    }
    // The exit status (0-255), or -1 when it ended by a signal.
    int ExitStatus() const { return *status; }
    bool Running() const { return started && !status; }
    GPid Pid() const { return pid; }
    bool started = false;

  private:
    static void OnExit(GPid child, gint waitStatus, gpointer data) {
        auto* self = static_cast<Child*>(data);
        self->status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
        g_spawn_close_pid(child);
    }
    GPid pid = 0;
    int output = -1;
    int errors = -1;
    std::optional<int> status;
};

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
        Child child({c.program});
        ASSERT_TRUE(child.started) << c.program;
        ASSERT_TRUE(child.WaitForExit(20000)) << c.program;
        EXPECT_EQ(child.ExitStatus(), c.status) << c.program;
    }
}

TEST(Process, SecondInstanceClosesTheFirstAndGoesOn) {
    Child first({ORVDSC_E2E_CLOSE_PREVIOUS});
    ASSERT_TRUE(first.started);
    ASSERT_TRUE(WaitForWindow());
    Child second({ORVDSC_E2E_CLOSE_PREVIOUS});
    ASSERT_TRUE(first.WaitForExit(10000));
    EXPECT_EQ(first.ExitStatus(), 0);
    // The second one runs on with its window, and closes in turn when asked.
    ASSERT_TRUE(WaitForWindow());
    EXPECT_TRUE(second.Running());
    InstanceChannel channel(ShellApplication::CLASS_NAME);
    EXPECT_EQ(channel.ClosePrevious(5000), InstanceChannel::Answer::Ended);
    ASSERT_TRUE(second.WaitForExit(5000));
    EXPECT_EQ(second.ExitStatus(), 0);
}

TEST(Process, SecondInstanceShowsTheFirstAndEnds) {
    Child first({ORVDSC_E2E_SHOW_PREVIOUS});
    ASSERT_TRUE(first.started);
    ASSERT_TRUE(WaitForWindow());
    Child second({ORVDSC_E2E_SHOW_PREVIOUS});
    ASSERT_TRUE(second.WaitForExit(10000));
    EXPECT_EQ(second.ExitStatus(), 0);
    EXPECT_TRUE(first.Running());
    InstanceChannel channel(ShellApplication::CLASS_NAME);
    EXPECT_EQ(channel.ClosePrevious(5000), InstanceChannel::Answer::Ended);
    ASSERT_TRUE(first.WaitForExit(5000));
    EXPECT_EQ(first.ExitStatus(), 0);
}

TEST(Process, ClosingWaitsOneSecondForThePreviousInstanceToEnd) {
    Child peer({ORVDSC_E2E_INSTANCE_PEER, "linger"});
    ASSERT_TRUE(peer.started);
    ASSERT_EQ(peer.ReadLine(), "ready");
    InstanceChannel channel(ShellApplication::CLASS_NAME);
    const gint64 start = g_get_monotonic_time();
    EXPECT_EQ(channel.ClosePrevious(1000), InstanceChannel::Answer::StillRunning);
    const gint64 waited = (g_get_monotonic_time() - start) / 1000;
    EXPECT_GE(waited, 990);
    EXPECT_LT(waited, 3000);
    kill(peer.Pid(), SIGTERM);
    ASSERT_TRUE(peer.WaitForExit(5000));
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
    Child squatter({ORVDSC_E2E_INSTANCE_PEER, "squat", channel.SocketPath()});
    ASSERT_TRUE(squatter.started);
    ASSERT_EQ(squatter.ReadLine(), "ready");
    EXPECT_EQ(channel.QueryPrevious(), InstanceChannel::Answer::NoPrevious);
    EXPECT_EQ(channel.ClosePrevious(1000), InstanceChannel::Answer::NoPrevious);
    EXPECT_EQ(channel.ShowPrevious(1), InstanceChannel::Answer::NoPrevious);
    kill(squatter.Pid(), SIGTERM);
    ASSERT_TRUE(squatter.WaitForExit(5000));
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
        std::optional<Child> squatter;
        if (c.plantSocket) {
            squatter.emplace(std::vector<std::string>{ORVDSC_E2E_INSTANCE_PEER, "squat",
                                                      runtimeDir + "/" + name});
            ASSERT_EQ(squatter->ReadLine(), "ready");
        }
        {
            ScopedEnvironment environment("XDG_RUNTIME_DIR",
                                          c.set ? std::optional(runtimeDir) : std::nullopt);
            Child first({ORVDSC_E2E_INSTANCE_PEER, "linger", name});
            ASSERT_TRUE(first.started);
            ASSERT_EQ(first.ReadLine(), "ready") << "the first instance claims the fallback";
            InstanceChannel channel(name);
            EXPECT_EQ(channel.SocketPath(),
                      "/tmp/orvdsc-" + std::to_string(geteuid()) + "/" + name);
            // The first instance answers, not the squatter (which says it has no window).
            EXPECT_EQ(channel.QueryPrevious(), InstanceChannel::Answer::HasWindow);
            EXPECT_EQ(channel.ShowPrevious(1), InstanceChannel::Answer::Shown);
            EXPECT_FALSE(channel.Claim({}));
            EXPECT_FALSE(channel.ClaimFailed());
            kill(first.Pid(), SIGTERM);
            ASSERT_TRUE(first.WaitForExit(5000));
            EXPECT_EQ(first.ExitStatus(), 0);
            EXPECT_FALSE(IsSocket(channel.SocketPath())) << "the first instance removes it";
            unlink((channel.SocketPath() + ".lock").c_str());
        }
        if (squatter) {
            kill(squatter->Pid(), SIGTERM);
            ASSERT_TRUE(squatter->WaitForExit(5000));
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
        Child crashed({ORVDSC_E2E_INSTANCE_PEER, "linger", name});
        ASSERT_EQ(crashed.ReadLine(), "ready");
        kill(crashed.Pid(), SIGKILL);
        ASSERT_TRUE(crashed.WaitForExit(5000));
    }
    ASSERT_TRUE(IsSocket(channel.SocketPath()));
    EXPECT_EQ(channel.QueryPrevious(), InstanceChannel::Answer::NoPrevious);
    Child next({ORVDSC_E2E_INSTANCE_PEER, "linger", name});
    ASSERT_EQ(next.ReadLine(), "ready") << "the next instance claims the stale socket's place";
    EXPECT_EQ(channel.QueryPrevious(), InstanceChannel::Answer::HasWindow);
    kill(next.Pid(), SIGTERM);
    ASSERT_TRUE(next.WaitForExit(5000));
    EXPECT_FALSE(IsSocket(channel.SocketPath()));
}

// The X window id of the toplevel whose title is exactly `title`, or empty.
std::string FindWindowNamed(const std::string& title) {
    std::string id;
    gchar* out = nullptr;
    gchar* errors = nullptr; // windows that vanish while being listed make X errors
    const std::string command = "xdotool search --onlyvisible --name '^" + title + "$'";
    if (g_spawn_command_line_sync(command.c_str(), &out, &errors, nullptr, nullptr) &&
        out != nullptr) {
        id = out;
        id = id.substr(0, id.find('\n'));
    }
    g_free(out);
    g_free(errors);
    return id;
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
        Child program({c.program}, true);
        ASSERT_TRUE(program.started);
        std::string box;
        ASSERT_TRUE(
            RunUntil([&] { return !(box = FindWindowNamed("Failed to Start")).empty(); }, 15000));
        EXPECT_TRUE(program.Running()) << "the box holds the program until it is answered";
        ASSERT_EQ(Shell("xdotool mousemove --window " + box + " 10 10 key Return >/dev/null 2>&1"),
                  0);
        ASSERT_TRUE(program.WaitForExit(10000));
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
    std::vector<std::string> words = {"timeout", "20"};
    words.insert(words.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    gchar** environment = g_get_environ();
    for (const char* name : unset) {
        environment = g_environ_unsetenv(environment, name);
    }
    Finished result;
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint wait = 0;
    if (g_spawn_sync(nullptr, argv.data(), environment, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                     &err, &wait, nullptr)) {
        result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
        result.out = out != nullptr ? out : "";
        result.err = err != nullptr ? err : "";
    }
    g_free(out);
    g_free(err);
    g_strfreev(environment);
    return result;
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

    Child program({ORVDSC_E2E_CLOSE_PREVIOUS});
    ASSERT_TRUE(program.started);
    std::string window;
    ASSERT_TRUE(RunUntil(
        [&] { return !(window = FindWindowNamed("Embedded Webserver Discovery")).empty(); },
        15000));
    gchar* out = nullptr;
    const std::string command = "xprop -id " + window + " WM_CLASS";
    ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), &out, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::string(out != nullptr ? out : ""),
              "WM_CLASS(STRING) = \"" + id + "\", \"" + id + "\"\n");
    g_free(out);
    InstanceChannel channel(ShellApplication::CLASS_NAME);
    EXPECT_EQ(channel.ClosePrevious(5000), InstanceChannel::Answer::Ended);
    ASSERT_TRUE(program.WaitForExit(5000));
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
    Child program({"unshare", "-n", "sh", "-c", script, ORVDSC_E2E_RESPONDER, ORVDSC_E2E_SHIPPING});
    ASSERT_TRUE(program.started);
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
    kill(program.Pid(), SIGTERM);
    EXPECT_TRUE(program.WaitForExit(10000));
}

} // namespace
} // namespace orvdsc::test
