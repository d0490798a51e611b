// Stop requests on POSIX: SIGINT and SIGTERM, either blocked and taken with sigwait, or
// delivered to a handler.
#include "tools/common/StopRequest.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace orvdsc {

namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// Atomic, so that the stores below reach a handler in the order written.
std::atomic<void (*)(void*)> stopHandler{nullptr};
std::atomic<void*> stopContext{nullptr};

extern "C" void CallStopHandler(int) {
    if (auto* handler = stopHandler.load()) {
        handler(stopContext.load());
    }
}

} // namespace

void HoldStopRequests() {
    sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void WaitForStopRequest(double timeoutSeconds) {
    sigset_t signals = StopSignals();
    if (timeoutSeconds < 0) {
        int received = 0;
        sigwait(&signals, &received);
        return;
    }
    timespec limit{};
    limit.tv_sec = static_cast<time_t>(timeoutSeconds);
    limit.tv_nsec = static_cast<long>((timeoutSeconds - std::floor(timeoutSeconds)) * 1e9);
    while (sigtimedwait(&signals, nullptr, &limit) < 0 && errno == EINTR) {
    }
}

void RequestStop() {
    // Sent to the process, not to a thread: while requests are held the signal is blocked in
    // every thread and stays pending until the waiting thread takes it.
    kill(getpid(), SIGTERM);
}

void OnStopRequest(void (*handler)(void* context), void* context) {
    // A request in between finds no handler rather than a handler with another's context.
    stopHandler = nullptr;
    stopContext = context;
    stopHandler = handler;
    struct sigaction action {};
    action.sa_handler = CallStopHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace orvdsc
