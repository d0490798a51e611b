#include "tools/scan/DirectScanLoop.h"

#include "tools/common/StopRequest.h"

namespace orvdsc {

DirectScanLoop::DirectScanLoop() {
    HoldStopRequests();
}

void DirectScanLoop::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> hold(lock);
    task();
}

void DirectScanLoop::Run(double timeoutSeconds) {
    WaitForStopRequest(timeoutSeconds);
}

void DirectScanLoop::Quit() {
    // Called from a task, so under the lock already.
    if (!quitting) {
        quitting = true;
        RequestStop();
    }
}

} // namespace orvdsc
