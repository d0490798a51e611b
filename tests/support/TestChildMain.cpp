// The child that the child-process helper's tests start:
//   args WORD...   prints each argument between brackets, one a line
//   env NAME...    prints NAME=value, or NAME unset, one a line
//   exit N         prints "out" and writes "err N" to standard error, then exits with N
//   flood BYTES    writes BYTES bytes to each output, then exits with 0
//   hang           prints "ready", then waits for something that never comes
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Lines end in "\n" alone, as on POSIX systems.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    if (argc < 2) {
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "args") {
        for (int i = 2; i < argc; ++i) {
            std::printf("[%s]\n", argv[i]);
        }
        return 0;
    }
    if (mode == "env") {
        for (int i = 2; i < argc; ++i) {
            if (const char* value = std::getenv(argv[i])) {
                std::printf("%s=%s\n", argv[i], value);
            } else {
                std::printf("%s unset\n", argv[i]);
            }
        }
        return 0;
    }
    if (mode == "exit" && argc == 3) {
        std::printf("out\n");
        std::fprintf(stderr, "err %s\n", argv[2]);
        return std::atoi(argv[2]);
    }
    if (mode == "flood" && argc == 3) {
        std::string block(1000, 'x');
        for (long left = std::atol(argv[2]); left > 0; left -= 1000) {
            std::fwrite(block.data(), 1, left < 1000 ? static_cast<std::size_t>(left) : 1000,
                        stdout);
            std::fwrite(block.data(), 1, left < 1000 ? static_cast<std::size_t>(left) : 1000,
                        stderr);
        }
        return 0;
    }
    if (mode == "hang") {
        std::printf("ready\n");
        std::fflush(stdout);
        std::promise<void> never;
        never.get_future().wait();
    }
    return 2;
}
