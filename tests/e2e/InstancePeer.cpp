#include "discovery/client/gtk/InstanceChannel.h"
#include "discovery/client/gtk/ShellApplication.h"

#include <glib-unix.h>
#include <glib.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A stand-in for a first instance, for the single-instance tests:
//   linger   claims the channel, says it closes when asked, and goes on running until SIGTERM
//   foreign  drops to another user (root only) and then squats the channel's name of the user
//            who started it, answering yes to everything
// Prints "ready" on stdout once it listens.
namespace {

gboolean Quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

int Foreign(uid_t owner) {
    if (setuid(65534) != 0) {
        return 3;
    }
    const std::string name =
        std::string(orvdsc::ShellApplication::CLASS_NAME) + "." + std::to_string(owner);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) {
        return 4;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int connection = accept(fd, nullptr, nullptr);
        if (connection < 0) {
            return 0;
        }
        const char reply[] = "WINDOW\nSHOWN\nCLOSING\n";
        (void)!write(connection, reply, sizeof reply - 1);
        close(connection);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "foreign") {
        return Foreign(getuid());
    }
    if (mode != "linger") {
        return 2;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    orvdsc::InstanceChannel channel(orvdsc::ShellApplication::CLASS_NAME);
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
