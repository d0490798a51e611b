// Threads on Windows: _beginthreadex, the priority of the index applied, and the socket library
// held for the thread's whole life.
#include "discovery/engine/ThreadStart.h"

#include <new>
#include <process.h>
#include <winsock2.h>

namespace orvdsc {

namespace {

struct StartBlock {
    void* first;
    void* second;
    void* third;
    ThreadFunction function;
    int priorityIndex;
};

int PriorityOf(int priorityIndex) {
    return priorityIndex == 0 ? THREAD_PRIORITY_ABOVE_NORMAL : THREAD_PRIORITY_NORMAL;
}

unsigned __stdcall ThreadEntry(void* argument) {
    StartBlock block = *static_cast<StartBlock*>(argument);
    delete static_cast<StartBlock*>(argument);
    SetThreadPriority(GetCurrentThread(), PriorityOf(block.priorityIndex));
    block.function(block.first, block.second, block.third);
    // Ends the use of the socket library that StartThread began for this thread.
    WSACleanup();
    return 0;
}

} // namespace

bool StartThread(ThreadFunction function, void* first, void* second, void* third,
                 int priorityIndex) {
    auto* block = new (std::nothrow) StartBlock{first, second, third, function, priorityIndex};
    if (block == nullptr) {
        return false;
    }
    // The thread's use of the socket library is started here rather than on the thread: a
    // failure is then reported to the caller, and a thread that runs at all always runs its
    // function, so a worker always gets to signal its end.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0) {
        delete block;
        return false;
    }
    uintptr_t thread = _beginthreadex(nullptr, 0, ThreadEntry, block, 0, nullptr);
    if (thread == 0) {
        WSACleanup();
        delete block;
        return false;
    }
    // The thread runs detached; nothing waits on its handle.
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

void SleepMilliseconds(unsigned milliseconds) {
    Sleep(milliseconds);
}

} // namespace orvdsc
