#include "discovery/client/gtk/InstanceChannel.h"
#include "discovery/client/gtk/ShellApplication.h"

#include <glib-unix.h>
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A stand-in for a first instance, for the single-instance tests:
//   linger [NAME]  claims the channel (of the main window's class name, or NAME) in the
//                  directory the environment gives, says it closes when asked, and goes on
//                  running until SIGTERM
//   squat PATH     listens on a Unix socket at PATH, as another user (nobody) when started as
//                  root, and answers "NOWINDOW" to every request, so that a channel that
//                  talked to it shows it
// Prints "ready" on stdout once it listens.
namespace {

gboolean Quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

int Squat(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return 4;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    // Bound before the user changes, so that root can plant it in any directory; the peer's
    // credentials are those of the listen call.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return 4;
    }
    if (getuid() == 0 && setuid(65534) != 0) {
        return 3;
    }
    if (listen(fd, 4) != 0) {
        return 4;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int connection = accept(fd, nullptr, nullptr);
        if (connection < 0) {
            return 0;
        }
        const char reply[] = "NOWINDOW\n";
        (void)!write(connection, reply, sizeof reply - 1);
        close(connection);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "squat" && argc > 2) {
        return Squat(argv[2]);
    }
    if (mode != "linger") {
        return 2;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    orvdsc::InstanceChannel channel(argc > 2 ? argv[2] : orvdsc::ShellApplication::CLASS_NAME);
    orvdsc::InstanceChannel::Handlers handlers;
    handlers.hasWindow = [] { return true; };
    handlers.show = [](int) { return true; };
    handlers.close = [] { return true; };
    if (!channel.Claim(handlers)) {
        return 5;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    g_unix_signal_add(SIGTERM, Quit, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
