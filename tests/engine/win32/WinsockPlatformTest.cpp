// The Windows pieces of the engine: the Winsock error table and the thread start.
#include "discovery/engine/ExitSignal.h"
#include "discovery/engine/ThreadStart.h"
#include "discovery/engine/win32/WinsockStatus.h"

#include <gtest/gtest.h>

#include <winsock2.h>

namespace orvdsc::test {
namespace {

TEST(WinsockStatus, MapsTheErrorsThatHaveAPosixCounterpart) {
    const struct {
        int error;
        int status;
    } cases[] = {
        {WSAEACCES, 2},    {WSAEINVAL, 8},      {WSAEMFILE, 4},   {WSAEWOULDBLOCK, 99},
        {WSAEMSGSIZE, 99}, {WSAECONNRESET, 99}, {WSAENOBUFS, 99}, {0, 99},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusFromWsaError(c.error), c.status) << c.error;
    }
}

// What a started thread saw of itself.
struct ThreadView {
    int priority = -100;
    bool madeSocket = false;
    ExitSignal done;
};

void LookAround(void* first, void*, void*) {
    auto* view = static_cast<ThreadView*>(first);
    view->priority = GetThreadPriority(GetCurrentThread());
    // Nobody else in this process has started the socket library: the thread start did.
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, 0);
    view->madeSocket = probe != INVALID_SOCKET;
    if (view->madeSocket) {
        closesocket(probe);
    }
    view->done.Set();
}

TEST(ThreadStart, AppliesThePriorityIndexAndStartsTheSocketLibrary) {
    const struct {
        int index;
        int priority;
    } cases[] = {{0, THREAD_PRIORITY_ABOVE_NORMAL},
                 {1, THREAD_PRIORITY_NORMAL},
                 {2, THREAD_PRIORITY_NORMAL}};
    for (const auto& c : cases) {
        ThreadView view;
        ASSERT_TRUE(StartThread(LookAround, &view, nullptr, nullptr, c.index));
        ASSERT_TRUE(view.done.WaitFor(10000)) << "index " << c.index;
        EXPECT_EQ(view.priority, c.priority) << "index " << c.index;
        EXPECT_TRUE(view.madeSocket) << "index " << c.index;
    }
}

} // namespace
} // namespace orvdsc::test
