/*
 * Test helpers for POSIX hosts: one makes a fresh temporary directory, and the other runs a
 * program with standard input from /dev/null and standard output and error sent to two files. It
 * then waits for the program and returns its exit status, or -1.
 */
#include "tmplc/TmplcTestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace orvdsc::test {

std::filesystem::path MakeTempDirectory() {
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so the edited
    // pattern is the returned path.
    std::string pattern = (std::filesystem::temp_directory_path() / "tmplc-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

int RunProcess(const std::vector<std::string>& args, const std::string& outPath,
               const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // posix_spawn takes non-const char pointers, so the arguments are copied into strings that can
    // hand out writable buffers and outlive the call.
    std::vector<std::string> argvStrings = args;
    std::vector<char*> argv;
    for (std::string& arg : argvStrings) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] must name the program by its path.
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A failed spawn and a child ended by a signal both give -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orvdsc::test
