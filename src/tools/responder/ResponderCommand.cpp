/*
 * Runs the responder tool from start to end. Options are parsed and checked, and help or version
 * ends the run early. Devices are added before the sockets open. Stop requests then reach the
 * responder for the duration of Run, and its counters are printed to stderr afterwards.
 */
#include "tools/responder/ResponderCommand.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Version.h"
#include "discovery/device/Responder.h"
#include "discovery/engine/DiscoveryLifecycle.h"
#include "text/Status.h"
#include "tools/common/StopRequest.h"
#include "tools/responder/ResponderOptions.h"

namespace orvdsc {

namespace {

void StopResponder(void* responder) {
    // Stop only sets the responder's stop signal, which is safe in a signal handler.
    static_cast<Responder*>(responder)->Stop();
}

} // namespace

int RunResponder(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ResponderOptions options;
    std::string error;
    if (!ParseResponderOptions(arguments, options, error)) {
        std::fprintf(stderr, "orvdsc-responder: %s\nTry 'orvdsc-responder --help'.\n",
                     error.c_str());
        // Status 2 for bad options, as the usage text says; 1 is kept for sockets that cannot be
        // opened.
        return 2;
    }
    if (options.help) {
        std::fputs(ResponderUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("orvdsc-responder %s\n", ORVDSC_VERSION);
        return 0;
    }
    Responder responder;
    // Devices go in before Open; a refused --device field list ends with status 2, like any other
    // bad option.
    if (!options.AddDevices(responder, error)) {
        std::fprintf(stderr, "orvdsc-responder: %s\n", error.c_str());
        return 2;
    }
    // Windows Sockets must be started before the first socket; elsewhere this does nothing.
    int status = InitSockets() ? responder.Open(options.MakeConfig()) : ST_SYSTEM;
    if (status != 0) {
        std::fprintf(stderr,
                     "orvdsc-responder: cannot open the sockets or list the network interfaces "
                     "(status %d): check --listen, --source, --group and --interface\n",
                     status);
        return 1;
    }
    // Registered only after Open succeeded and cleared as soon as Run returns, so no stop request
    // reaches this local responder outside its serving time.
    OnStopRequest(StopResponder, &responder);
    std::printf("ready port=%u devices=%zu\n", static_cast<unsigned>(responder.QueryPort()),
                responder.DeviceCount());
    // stdout may be a pipe and then is buffered; flushing lets whatever waits for the ready line
    // see it at once.
    std::fflush(stdout);
    responder.Run();
    OnStopRequest(nullptr, nullptr);
    std::fprintf(stderr,
                 "orvdsc-responder: %llu queries, %llu answers sent (%llu bytes), %llu withheld; "
                 "dropped: %llu from off-link sources, %llu over budget\n",
                 static_cast<unsigned long long>(responder.QueriesSeen()),
                 static_cast<unsigned long long>(responder.AnswersSent()),
                 static_cast<unsigned long long>(responder.BytesSent()),
                 static_cast<unsigned long long>(responder.AnswersWithheld()),
                 static_cast<unsigned long long>(responder.DatagramsOffLink()),
                 static_cast<unsigned long long>(responder.QueriesOverBudget()));
    return 0;
}

} // namespace orvdsc
