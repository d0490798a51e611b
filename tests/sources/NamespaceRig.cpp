/*
 * Lets the DNS-SD tests run against real daemons without touching the host. The test executable
 * runs itself again under unshare, in new network and mount namespaces, and is filtered down to a
 * single test. A shell script prepares the namespaces first: it creates a veth pair with the
 * device address on d0 and a multicast route, puts a private tmpfs over /run, and gives the Avahi
 * service directory an empty bind mount. Inside, PrivateSystemBus starts a dbus-daemon on a socket
 * in a temporary folder and exports its address, and AvahiDaemon starts and stops avahi-daemon
 * limited to d0. Both keep their files in a TempFolder.
 */
#include "sources/NamespaceRig.h"

#include <glib.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvdsc::test {
namespace {

// Set only by the setup script, for the process it execs, so only the copy inside the namespaces
// sees it.
const char CHILD_MARK[] = "ORVDSC_SOURCES_NETNS_CHILD";

// Gives an empty string when the program is not on PATH.
std::string ProgramPath(const char* name) {
    char* found = g_find_program_in_path(name);
    std::string path = found != nullptr ? found : "";
    g_free(found);
    return path;
}

// `word` as one word of a shell command line.
std::string Quoted(const std::string& word) {
    char* quoted = g_shell_quote(word.c_str());
    std::string text = quoted;
    g_free(quoted);
    return text;
}

} // namespace

bool InsidePrivateNamespace() {
    return std::getenv(CHILD_MARK) != nullptr;
}

NamespaceRun RunInPrivateNamespace(const std::string& filter) {
    return RunSelfInPrivateNamespace({"--gtest_brief=1", "--gtest_filter=" + filter});
}

NamespaceRun RunSelfInPrivateNamespace(const std::vector<std::string>& arguments) {
    NamespaceRun run;
    // A missing tool skips the test with a reason, rather than failing it.
    for (const char* tool : {"ip", "unshare", "dbus-daemon", "avahi-daemon"}) {
        if (ProgramPath(tool).empty()) {
            run.skipReason = std::string(tool) + " is not installed (scripts/install-deps)";
            return run;
        }
    }
    // Probes for permission with a harmless command before building the real setup.
    if (std::system("unshare -n -m true >/dev/null 2>&1") != 0) {
        run.skipReason = "private network and mount namespaces are not permitted here "
                         "(unshare -n -m failed)";
        return run;
    }
    char self[4096];
    // readlink does not add a terminator, so one byte is kept free for the one written below.
    ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
    if (size <= 0) {
        run.skipReason = "cannot find the test executable";
        return run;
    }
    self[size] = '\0';
    // `exec "$0" "$@"` replaces the shell with the test executable, and the CHILD_MARK prefix sets
    // the variable only for that process. The tmpfs over /run hides the host's runtime directories
    // from both daemons.
    std::string setup =
        "ip link set lo up && ip link add d0 type veth peer name d1 && ip link set d1 up && "
        "ip link set d0 multicast on up && ip addr add " +
        std::string(DEVICE_ADDRESS) +
        "/24 dev d0 && ip route add 224.0.0.0/4 dev d0 && mount -t tmpfs tmpfs /run && "
        "mkdir -p /run/avahi-daemon /run/orvdsc-services && "
        "mount --bind /run/orvdsc-services /etc/avahi/services && " +
        CHILD_MARK + "=1 exec \"$0\" \"$@\"";
    // The script goes through the environment, so that it needs no quoting of its own; the
    // executable and its arguments become the script's positional parameters. This run is not
    // started through ChildProcess on purpose: the copy inside the namespace is the test itself,
    // whose report belongs on this test's own outputs as it is written (and in CTest's log when
    // it fails), not in pipes read once it ended.
    g_setenv("ORVDSC_SOURCES_NETNS_SETUP", setup.c_str(), TRUE);
    // The single quotes keep the outer shell from expanding the variable, so only the inner sh
    // evaluates the script. The first word after the -c string becomes $0 and the rest become $@.
    std::string command = "unshare -n -m sh -c 'eval \"$ORVDSC_SOURCES_NETNS_SETUP\"'";
    command += ' ' + Quoted(self);
    for (const std::string& word : arguments) {
        command += ' ' + Quoted(word);
    }
    int status = std::system(command.c_str());
    // The variable is removed again so that it does not leak into later runs or other children.
    g_unsetenv("ORVDSC_SOURCES_NETNS_SETUP");
    // An exit by signal, or any status that is not a normal exit, is reported as -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TempFolder::TempFolder() {
    GError* error = nullptr;
    // On failure `path` stays empty and the destructor removes nothing.
    char* made = g_dir_make_tmp("orvdsc-sources-XXXXXX", &error);
    if (made != nullptr) {
        path = made;
        g_free(made);
    } else {
        g_error_free(error);
    }
}

TempFolder::~TempFolder() {
    if (!path.empty()) {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing.
        std::filesystem::remove_all(path, ignored);
    }
}

std::string TempFolder::Write(const std::string& name, const std::string& content) const {
    std::string file = path + "/" + name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete on return.
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

PrivateSystemBus::PrivateSystemBus() {
    std::string socket = folder.Path() + "/system_bus_socket";
    // A system-type bus on a socket inside the temporary folder, with a policy that allows every
    // user to own and send anything, so the daemons and tests can use it without privileges.
    std::string config = folder.Write("bus.conf", "<busconfig>\n"
                                                  "  <type>system</type>\n"
                                                  "  <listen>unix:path=" +
                                                      socket +
                                                      "</listen>\n"
                                                      "  <auth>EXTERNAL</auth>\n"
                                                      "  <policy context=\"default\">\n"
                                                      "    <allow user=\"*\"/>\n"
                                                      "    <allow own=\"*\"/>\n"
                                                      "    <allow send_destination=\"*\"/>\n"
                                                      "    <allow receive_sender=\"*\"/>\n"
                                                      "  </policy>\n"
                                                      "</busconfig>\n");
    daemon = std::make_unique<ChildProcess>(std::vector<std::string>{
        ProgramPath("dbus-daemon"), "--nofork", "--print-address", "--config-file=" + config});
    // The daemon prints its address once it listens.
    std::string line;
    // Waits at most 10 s for the address line. Without one, the address stays empty and the
    // variable is not set.
    if (daemon->ReadLine(line, std::chrono::seconds(10)) && !line.empty()) {
        address = line;
        g_setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), TRUE);
    }
}

PrivateSystemBus::~PrivateSystemBus() {
    g_unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// Limits the daemon to d0 and IPv4, raises the rate limit so the test's bursts of requests pass,
// and turns off wide-area lookup and the host-info and workstation records.
AvahiDaemon::AvahiDaemon()
    : config(folder.Write("avahi-daemon.conf", "[server]\n"
                                               "host-name=orvdsc-test\n"
                                               "use-ipv4=yes\n"
                                               "use-ipv6=no\n"
                                               "allow-interfaces=d0\n"
                                               "enable-dbus=yes\n"
                                               "ratelimit-interval-usec=1000000\n"
                                               "ratelimit-burst=1000\n"
                                               "[wide-area]\n"
                                               "enable-wide-area=no\n"
                                               "[publish]\n"
                                               "publish-hinfo=no\n"
                                               "publish-workstation=no\n")) {}

AvahiDaemon::~AvahiDaemon() {
    Stop();
}

void AvahiDaemon::Start() {
    // These flags let the daemon run as the current user without a chroot or resource limits.
    // Calling Start again replaces the held process.
    daemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{ProgramPath("avahi-daemon"), "--file=" + config, "--no-drop-root",
                                 "--no-chroot", "--no-rlimits", "--no-proc-title"});
}

void AvahiDaemon::Stop() {
    // Stop can be called repeatedly, because the process is released after the first call; the
    // destructor calls it too.
    if (!daemon) {
        return;
    }
    daemon->Signal(SIGTERM);
    daemon->Wait(std::chrono::seconds(10));
    daemon.reset(); // kills and reaps it if it is still there
}

} // namespace orvdsc::test
