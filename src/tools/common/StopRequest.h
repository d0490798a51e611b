#pragma once

namespace orvdsc {

// Requests to stop a console tool: SIGINT and SIGTERM on POSIX; Ctrl+C, Ctrl+Break and the
// closing of the console (or log-off, shut-down) on Windows. A tool takes them in one of two
// ways, chosen once at start-up.

// Holds stop requests from now on for WaitForStopRequest, instead of letting them end the
// process. Call before any thread starts: on POSIX the signals are blocked, and new threads
// inherit that, so none of them takes a signal away from the waiting thread.
void HoldStopRequests();

// Waits for a held stop request, or until `timeoutSeconds` have passed when it is not
// negative.
void WaitForStopRequest(double timeoutSeconds);

// Makes a stop request from inside the tool, as the user would: a tool that holds requests ends
// its WaitForStopRequest (now, or at its next call); one with a handler has it called. Any
// thread, after HoldStopRequests or OnStopRequest.
void RequestStop();

// Calls `handler(context)` for every stop request from now on. It runs inside a signal handler
// on POSIX and on a thread of the system's on Windows, so it may only do what is safe there
// (set an event, write to a descriptor). A null handler makes later requests do nothing, for a
// tool whose context is going away.
void OnStopRequest(void (*handler)(void* context), void* context);

} // namespace orvdsc
