/*
 * Starts detached POSIX threads by packing the function and its three arguments into a heap block
 * that the new thread copies and frees before calling the function. Also sleeps for a given number
 * of milliseconds.
 */
#include "discovery/engine/ThreadStart.h"

#include <ctime>
#include <new>
#include <pthread.h>

namespace orvdsc {

namespace {

struct StartBlock {
    void* first;
    void* second;
    void* third;
    ThreadFunction function;
    int priorityIndex;
};

void* ThreadEntry(void* argument) {
    // The block is copied before the delete, so it is freed at once however long the function
    // runs.
    StartBlock block = *static_cast<StartBlock*>(argument);
    delete static_cast<StartBlock*>(argument);
    // Nothing has to be started per thread here, so the function always runs and always gets
    // the chance to signal its end.
    block.function(block.first, block.second, block.third);
    return nullptr;
}

} // namespace

bool StartThread(ThreadFunction function, void* first, void* second, void* third,
                 int priorityIndex) {
    auto* block = new (std::nothrow) StartBlock{first, second, third, function, priorityIndex};
    if (block == nullptr) {
        return false;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete block;
        return false;
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int result = pthread_create(&thread, &attributes, ThreadEntry, block);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        // The thread never started, so the block is still owned here and must be freed.
        delete block;
        return false;
    }
    return true;
}

void SleepMilliseconds(unsigned milliseconds) {
    timespec delay{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left back into delay, so the loop sleeps only the
    // remainder.
    while (nanosleep(&delay, &delay) != 0) {
    }
}

} // namespace orvdsc
